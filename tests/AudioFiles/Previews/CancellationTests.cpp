// Every file operation a background job or a preview build runs can be cancelled: each of its
// long loops checks before its next progress report, so once the stop comes no report follows;
// it throws platform::Cancelled, replaces no destination, leaves no work file behind and keeps
// no file open, also when the stop comes while opening counts a compressed stream.

#include <gtest/gtest.h>

#include "AudioFiles.h"
#include "Cancellation.h"
#include "CountingProgress.h"
#include "FixtureFolder.h"
#include "MasterProjectStore.h"
#include "PreviewTestSupport.h"
#include "RealtimePreview.h"
#include "References.h"
#include "Session.h"
#include "StemAudioCache.h"
#include "StemPreview.h"
#include "StemSum.h"

#include <filesystem>
#include <functional>
#include <iterator>
#include <stop_token>

namespace kovix::test {
namespace {

namespace fs = std::filesystem;
using audio::AudioFiles::Progress;

std::ptrdiff_t openDescriptors() {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

class CancellationTest : public ::testing::Test {
protected:
    CancellationTest() {
        run(musicLike(2, 44100, song));
        run(musicLike(1, 44100, folder / "Keys.wav"));
        for (const char* name : {"Song.wav", "Keys.wav"}) {
            session.stems.emplace_back(name, name);
            assets[session.stems.back().id] = std::make_shared<models::AudioAsset>(folder / name);
        }
        session.mode = models::Mode::stems;
        run(musicLike(0.5, 48000, destination)); // an earlier master
        audio::MasterProjectStore::save(package, session, assets, nullptr);
    }

    // Runs the operation inside a cancellation scope that stops once a progress report reaches
    // `at` (0: before it starts). Returns how it ended; `reportsAfterStop` counts the reports
    // that still came.
    std::string cancelledAt(double at, const std::function<void(const Progress&)>& operation) {
        std::stop_source stop;
        if (at <= 0) stop.request_stop();
        const platform::CancellationScope scope(stop.get_token());
        reportsAfterStop = 0;
        try {
            operation([&](double fraction) {
                if (stop.stop_requested()) ++reportsAfterStop;
                if (fraction >= at) stop.request_stop();
            });
        } catch (const platform::Cancelled&) {
            return "cancelled";
        } catch (const std::exception& error) {
            return error.what();
        }
        return "finished";
    }

    FixtureFolder folder;
    const PrivateTemporaryFolder temporary{folder / "tmp"};
    const fs::path song = folder / "Song.wav";
    const fs::path destination = folder / "Master.wav";
    const fs::path package = folder / "Album.koviproject";
    models::Session session;
    models::AudioAssets assets;
    int reportsAfterStop = 0;
};

TEST_F(CancellationTest, EveryOperationStopsAtItsNextBlockAndLeavesNothing) {
    namespace files = audio::AudioFiles;
    // Streams whose length only a walk over the whole file tells.
    const auto mp3 = folder / "Song.mp3";
    const auto adts = folder / "Song.aac";
    run("ffmpeg -v error -i " + quoted(song) + " -c:a libmp3lame -b:a 128k -write_xing 0 " +
        quoted(mp3));
    run("ffmpeg -v error -i " + quoted(song) + " -c:a aac -b:a 128k -f adts " + quoted(adts));
    // The count's progress, so the stop comes while the file is being opened.
    const auto openCounting = [](const fs::path& file) {
        return [file](const Progress& p) {
            const platform::CountingProgressScope counting(p);
            files::open(file);
        };
    };
    const auto destinationBefore = fileBytes(destination);
    const auto packageBefore = contentsOf(package);
    const auto entriesBefore = folder.entries();
    auto otherSession = session;
    otherSession.settings.input = 3;
    // The share of the package's audio that the first of its two files holds. A save reports
    // half of it once that file is copied and 0.5 more once it is flushed, an open all of it once
    // the file is copied and proven; a stop below those figures comes just after.
    const double firstOfTwo = double(fs::file_size(song)) /
                              double(fs::file_size(song) + fs::file_size(folder / "Keys.wav"));
    const auto saveWithProgress = [&](const Progress& p) {
        audio::MasterProjectStore::save(package, otherSession, assets, {}, p);
    };

    const struct {
        const char* operation;
        double at;
        std::function<void(const Progress&)> run;
    } cases[] = {
        {"analyze", 0.3, [&](const Progress& p) { files::analyze(song, p); }},
        {"exportMaster, render pass", 0.3,
         [&](const Progress& p) { files::exportMaster(song, destination, session, p); }},
        {"exportMaster, integer write", 0.8,
         [&](const Progress& p) { files::exportMaster(song, destination, session, p); }},
        {"exportStems, decoding", 0.05,
         [&](const Progress& p) { files::exportStems(session, assets, destination, p); }},
        {"exportStems, the sum", 0.2,
         [&](const Progress& p) { files::exportStems(session, assets, destination, p); }},
        {"analyzeStems, the sum", 0.5,
         [&](const Progress& p) { files::analyzeStems(session, assets, p); }},
        {"MasterProjectStore::save", 0,
         [&](const Progress&) {
             audio::MasterProjectStore::save(package, otherSession, assets, {});
         }},
        {"MasterProjectStore::save, the second file's copy", firstOfTwo / 4, saveWithProgress},
        {"MasterProjectStore::save, between the files' flushes", 0.5 + firstOfTwo / 4,
         saveWithProgress},
        {"MasterProjectStore::load", 0,
         [&](const Progress&) { audio::MasterProjectStore::load(package); }},
        {"MasterProjectStore::load, the second file's copy", firstOfTwo / 2,
         [&](const Progress& p) { audio::MasterProjectStore::load(package, p); }},
        {"open, counting an MP3", 0.01, openCounting(mp3)},
        {"open, counting raw AAC", 0.01, openCounting(adts)},
        {"analyze, counting an MP3", 0.01, [&](const Progress& p) { files::analyze(mp3, p); }},
    };
    const auto descriptorsBefore = openDescriptors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(cancelledAt(c.at, c.run), "cancelled");
        EXPECT_EQ(openDescriptors(), descriptorsBefore) << "a file was left open";
        EXPECT_EQ(reportsAfterStop, 0);
        EXPECT_TRUE(fileBytes(destination) == destinationBefore) << "the master was replaced";
        EXPECT_TRUE(contentsOf(package) == packageBefore) << "the package was replaced";
        EXPECT_EQ(folder.entries(), entriesBefore);
        EXPECT_TRUE(temporary.empty());
    }
}

// A preview build whose token is stopped ends with Cancelled before it makes an output.
TEST_F(CancellationTest, ACancelledPreviewBuildEndsWithoutAnOutput) {
    MainThreadStandIn main;
    ManualOutputs outputs;
    auto cancelled = environment(main, outputs.factory());
    std::stop_source stop;
    stop.request_stop();
    cancelled.cancel = stop.get_token();
    const auto isCancelled = [](const std::exception_ptr& error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const platform::Cancelled&) {
            return true;
        } catch (...) {
        }
        return false;
    };

    const auto single = built<audio::RealtimePreview>(main, [&](auto completion) {
        audio::RealtimePreview::create(song, completion, cancelled);
    });
    EXPECT_TRUE(isCancelled(single.error()));
    const auto stems = built<audio::StemPreview>(main, [&](auto completion) {
        audio::StemPreview::create(session, assets, true, completion, cancelled);
    });
    EXPECT_TRUE(isCancelled(stems.error()));
    EXPECT_TRUE(outputs.made.empty());
}

} // namespace
} // namespace kovix::test
