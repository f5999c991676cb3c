// Background jobs: one at a time, a thread that cannot start, and the model's end, which cancels
// a running job: it returns at once, even from the middle of a long import, and an export or a
// save it cuts short leaves the destination as it was and no work file behind.
#include "FileTestSupport.h"

#include "References.h"

#include "Cancellation.h"

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <stop_token>
#include <system_error>
#include <thread>

namespace kovix::workflow::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kovix::test::fileBytes;

// 2^28 frames of 16-bit mono silence at 8 kHz (9.3 hours) in a sparse file: 512 MiB that take
// no disk and far longer to analyse than a test may wait.
fs::path longSilentWav(const kovix::test::FixtureFolder& folder) {
    constexpr std::uint32_t frames = 1u << 28;
    constexpr std::uint32_t rate = 8000;
    constexpr std::uint32_t dataBytes = frames * 2;
    const fs::path file = folder / "Lang.wav";
    std::ofstream out(file, std::ios::binary);
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(char(value >> (8 * i) & 0xff));
    };
    out << "RIFF";
    put(36 + dataBytes, 4);
    out << "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out << "data";
    put(dataBytes, 4);
    out.close();
    fs::resize_file(file, 44 + std::uintmax_t(dataBytes));
    return file;
}

// Eight hours of raw ADTS AAC (44.1 kHz stereo silence, about 16 MB): a minute made by ffmpeg,
// joined 480 times as `cat` would join it. Only decoding all of it tells its length, which the
// reader does while opening the file.
fs::path longAdts(const kovix::test::FixtureFolder& folder) {
    const fs::path minute = folder / "Minute.aac";
    kovix::test::run(
        "ffmpeg -v error -f lavfi -i anullsrc=r=44100:cl=stereo -t 60 -c:a aac -b:a 16k -f adts " +
        kovix::test::quoted(minute));
    const auto bytes = fileBytes(minute);
    const fs::path file = folder / "Lang.aac";
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 480; ++i) out.write(bytes.data(), std::streamsize(bytes.size()));
    return file;
}

// A job clock that moves a second at every reading, so every progress report is let through.
std::function<std::chrono::steady_clock::time_point()> everyReportPasses() {
    return [seconds = std::make_shared<std::atomic<std::int64_t>>(0)] {
        return std::chrono::steady_clock::time_point(std::chrono::seconds(++*seconds));
    };
}

// Holds a job's thread inside the first hand-over at which `holdWhen` holds (a progress report),
// until the job is asked to stop.
struct HeldReport {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<bool()> holdWhen; // judged on the handing thread
    bool held = false;

    bool waitUntilHeld() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return held; });
    }
};

// Hands over through `next`, holding where `held` says; shares `held` with the threads, which
// may outlive the test.
platform::Executor holding(std::shared_ptr<HeldReport> held, platform::Executor next) {
    return [held = std::move(held), next = std::move(next)](std::function<void()> work) {
        bool hold = false;
        {
            const std::lock_guard lock(held->mutex);
            hold = !held->held && held->holdWhen && held->holdWhen();
            held->held = held->held || hold;
        }
        if (hold) {
            held->changed.notify_all();
            // The cancellation can only be polled: it lives in the job's thread.
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (!platform::cancellationRequested() &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
        }
        next(std::move(work));
    };
}

// The model's end cancels a running import wherever it is, counting a compressed stream while
// opening it or analysing a long file block by block, and returns long before the import could
// have ended.
TEST(JobsConcurrency, TheModelsEndCutsALongImportShort) {
    FileFixture f;
    for (const auto& file : {longAdts(f.folder), longSilentWav(f.folder)}) {
        SCOPED_TRACE(file.filename().string());
        auto model = f.makeModel();
        f.panels->answer({file});
        model->importAudio(false);
        ASSERT_TRUE(model->busy());
        const auto start = std::chrono::steady_clock::now();
        model.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    }
}

// The import's bar moves while a long compressed file is counted at opening (eight hours of raw
// AAC take seconds to count), well before the count ends and the measuring starts.
TEST(JobsConcurrency, AnImportShowsProgressWhileItCounts) {
    FileFixture f;
    auto files = f.services();
    files.jobClock = everyReportPasses();
    auto model = std::make_unique<MasterModel>(f.loop, nullptr, files);
    f.panels->answer({longAdts(f.folder)});
    const auto start = std::chrono::steady_clock::now();
    model->importAudio(false);
    ASSERT_TRUE(f.handOver.settle([&] { return model->progress() > 0; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_LT(model->progress(), 0.5) << "past the count";
    EXPECT_TRUE(model->busy());
}

// An export that the model's end cuts short, in a render pass or while the integer file is
// written beside the destination: the old master keeps its bytes and no work file remains, in
// the destination's folder or the temporary folder.
TEST(JobsConcurrency, AnExportCutShortLeavesTheDestinationAsItWas) {
    FileFixture f;
    const kovix::test::FixtureFolder out;
    const kovix::test::PrivateTemporaryFolder temporary{f.folder / "tmp"};
    const auto destination = out / "Song-Master.wav";
    kovix::test::run(kovix::test::musicLike(0.5, 48000, destination)); // the old master
    const auto before = fileBytes(destination);
    const auto writingBeside = [&] {
        const auto names = out.entries();
        return std::any_of(names.begin(), names.end(),
                           [](const std::string& name) { return name.starts_with(".export-"); });
    };
    const std::pair<const char*, std::function<bool()>> stages[] = {
        {"render pass", [] { return true; }},
        {"integer write", writingBeside},
    };
    for (const auto& [stage, holdWhen] : stages) {
        SCOPED_TRACE(stage);
        auto held = std::make_shared<HeldReport>();
        auto files = f.services();
        files.deliver = holding(held, files.deliver);
        files.jobClock = everyReportPasses();
        auto model = std::make_unique<MasterModel>(f.loop, nullptr, files);
        importSong(f, *model);
        {
            const std::lock_guard lock(held->mutex);
            held->holdWhen = holdWhen;
        }
        f.panels->answer({destination});
        model->exportWAV();
        ASSERT_TRUE(held->waitUntilHeld());
        model.reset();
        EXPECT_TRUE(fileBytes(destination) == before) << "the old master was replaced";
        EXPECT_EQ(out.entries(), std::vector<std::string>{"Song-Master.wav"});
        EXPECT_TRUE(temporary.empty());
    }
}

// A save that the model's end cancels before it could copy a byte (its thread is held back
// until then) leaves the package it would have replaced as it was, and no work folder.
TEST(JobsConcurrency, ASaveCutShortLeavesThePackageAsItWas) {
    FileFixture f;
    auto holdBack = std::make_shared<std::atomic<bool>>(false);
    auto files = f.services();
    files.startJobThread = [holdBack](std::function<void(std::stop_token)> body) {
        return std::jthread(
            [body = std::move(body), hold = holdBack->load()](std::stop_token token) {
                if (hold) {
                    std::mutex mutex;
                    std::unique_lock lock(mutex);
                    std::condition_variable_any().wait_for(lock, token, 30s, [] { return false; });
                }
                body(std::move(token));
            });
    };
    auto model = std::make_unique<MasterModel>(f.loop, nullptr, files);
    importSong(f, *model);
    const auto package = f.folder / "Album.koviproject";
    f.panels->answer({package});
    model->saveProject();
    ASSERT_TRUE(f.finishJob(*model));
    ASSERT_FALSE(model->error());
    const auto before = kovix::test::contentsOf(package);
    const auto names = f.folder.entries();

    auto session = model->session();
    session.settings.input = 3;
    model->setSession(session);
    *holdBack = true;
    f.panels->answer({package});
    model->saveProject();
    ASSERT_TRUE(model->busy());
    model.reset();
    EXPECT_TRUE(kovix::test::contentsOf(package) == before) << "the old package was replaced";
    EXPECT_EQ(f.folder.entries(), names);
}

// While a job runs, every command that would start another does nothing at all: no panel, no
// text, no thread. Ten imports in a row are one import, of the first file.
TEST(Jobs, ASecondJobWhileOneRunsIsIgnored) {
    FileFixture f;
    const auto first = sine(f.folder, "Erster.wav", "-r 44100 -c 2 -b 16", 1);
    const auto other = sine(f.folder, "Anderer.wav", "-r 44100 -c 2 -b 16", 1);
    f.panels->answer({first});
    for (int i = 0; i < 20; ++i) f.panels->answer({other});
    f.model->importAudio(false);
    ASSERT_TRUE(f.model->busy());
    const std::string status = f.model->status().toStdString();

    const std::pair<const char*, std::function<void()>> commands[] = {
        {"importAudio (song), nine times",
         [&] {
             for (int i = 0; i < 9; ++i) f.model->importAudio(false);
         }},
        {"importAudio (reference)", [&] { f.model->importAudio(true); }},
        {"importStems", [&] { f.model->importStems(); }},
        {"analyzeStemSum", [&] { f.model->analyzeStemSum(); }},
        {"exportWAV", [&] { f.model->exportWAV(); }},
        {"saveProject", [&] { f.model->saveProject(); }},
        {"openProject", [&] { f.model->openProject(); }},
        {"openProjectURL", [&] { f.model->openProjectURL(f.folder / "Album.koviproject"); }},
        {"setMode", [&] { f.model->setMode(models::Mode::stems); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        command();
        EXPECT_EQ(f.panels->requests.size(), 1u);
        EXPECT_EQ(f.model->status().toStdString(), status);
        EXPECT_FALSE(f.model->error());
        EXPECT_EQ(f.model->session().mode, models::Mode::stereo);
    }

    ASSERT_TRUE(f.finishJob());
    EXPECT_EQ(f.model->status(), QStringLiteral("Song analysiert: Erster.wav"));
    ASSERT_TRUE(f.model->session().song);
    EXPECT_EQ(f.model->session().song->name, "Erster.wav");
    EXPECT_FALSE(f.model->session().reference);
    ASSERT_TRUE(f.finishBuild());
}

// When the system gives no thread, the job ends at once with a clear text instead of an
// exception in the middle of the window's event; once threads can be had, the command works.
TEST(Jobs, AThreadThatCannotStartEndsTheJobWithAClearError) {
    FileFixture f;
    auto refuse = std::make_shared<std::atomic<bool>>(true);
    auto files = f.services();
    files.startJobThread = [refuse](std::function<void(std::stop_token)> body) {
        if (*refuse)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return JobThreads::startThread(std::move(body));
    };
    auto model = std::make_unique<MasterModel>(f.loop, nullptr, files);
    const auto song = sine(f.folder, "Mix.wav", "-r 44100 -c 2 -b 16", 1);
    f.panels->answer({song});
    model->importAudio(false);
    EXPECT_FALSE(model->busy());
    EXPECT_DOUBLE_EQ(model->progress(), 1);
    EXPECT_EQ(model->error(),
              QStringLiteral("Der Vorgang konnte nicht gestartet werden: Das System stellt gerade "
                             "keinen weiteren Thread bereit. Bitte andere Programme schließen und "
                             "es erneut versuchen."));
    EXPECT_EQ(model->status(), QStringLiteral("Vorgang konnte nicht abgeschlossen werden."));
    EXPECT_FALSE(model->session().song);

    *refuse = false;
    model->clearError();
    f.panels->answer({song});
    model->importAudio(false);
    ASSERT_TRUE(f.finishJob(*model));
    EXPECT_FALSE(model->error());
    EXPECT_EQ(model->status(), QStringLiteral("Song analysiert: Mix.wav"));
    ASSERT_TRUE(f.finishBuild(*model));
}

} // namespace
} // namespace kovix::workflow::test
