// What the system cannot process is refused at opening with its own errors: MasterError
// (unsupported) for channel counts and rates outside its range, the audio-file error of the
// platform reader for what is no readable audio file. A FIFO is refused without waiting for a
// writer; a header's claim sizes nothing.

#include "AudioErrors.h"
#include "AudioFiles.h"
#include "FixtureFolder.h"
#include "MasterError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>

namespace kovix::test {
namespace {

using audio::DomainError;
using models::MasterError;
namespace AudioFiles = audio::AudioFiles;

// The outcome of opening: the MasterError kind, or the DomainError's domain and code.
struct Refusal {
    std::optional<MasterError::Kind> kind;
    long code = 0;
};

Refusal refusalOf(const std::filesystem::path& file) {
    try {
        AudioFiles::open(file);
    } catch (const MasterError& error) {
        return {error.kind()};
    } catch (const DomainError& error) {
        EXPECT_EQ(error.domain(), platform::audioFileDomain);
        EXPECT_NE(std::string(error.what()).find(file.filename().string()), std::string::npos)
            << "the message names the file: " << error.what();
        return {std::nullopt, error.code()};
    }
    ADD_FAILURE() << file << " opened";
    return {};
}

struct RefusalCase {
    const char* name;
    std::string make; // shell command in the fixture folder writing "f"
    Refusal expected;
};

class RefusalTable : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTable, IsRefusedWithTheSystemsError) {
    FixtureFolder folder;
    run("cd " + quoted(folder.path()) + " && " + GetParam().make);
    const Refusal got = refusalOf(folder / "f");
    EXPECT_EQ(got.kind, GetParam().expected.kind);
    EXPECT_EQ(got.code, GetParam().expected.code);
}

const Refusal unsupported{MasterError::Kind::unsupported};
const Refusal unreadable{std::nullopt, platform::audioFileUnreadable};

INSTANTIATE_TEST_SUITE_P(
    Files, RefusalTable,
    testing::Values(
        RefusalCase{"ThreeChannels", "sox -R -r 44100 -n -c 3 -t wav f synth 0.1 sine 440",
                    unsupported},
        RefusalCase{"FourKilohertz", "sox -R -r 4000 -n -c 1 -t wav f synth 0.1 sine 440",
                    unsupported},
        RefusalCase{"Rate7999", "sox -R -r 7999 -n -c 2 -t wav f synth 0.1 sine 440", unsupported},
        RefusalCase{"Rate192001", "sox -R -r 192001 -n -c 2 -t flac f synth 0.1 sine 440",
                    unsupported},
        RefusalCase{"EmptyFile", "touch f", unreadable},
        RefusalCase{
            "TruncatedHeader",
            "sox -R -r 44100 -n -c 2 -t wav g synth 0.1 sine 440 && truncate -s 30 g && mv g f",
            unreadable},
        RefusalCase{"NotAudio", "seq 1 5000 > f", unreadable},
        // Raw AAC joined with cat: one second of 5.1, then one of stereo.
        RefusalCase{"SixChannelsThenTwo",
                    "sox -R -r 44100 -n -c 6 -b 16 s.wav synth 1 sine 440 && "
                    "sox -R -r 44100 -n -c 2 -b 16 t.wav synth 1 sine 660 && "
                    "ffmpeg -v error -i s.wav -c:a aac -f adts s.aac && "
                    "ffmpeg -v error -i t.wav -c:a aac -f adts t.aac && (cat s.aac t.aac > f)",
                    unsupported},
        RefusalCase{"Folder", "mkdir f", unreadable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Refusal, FifoIsRefusedWithoutWaitingForAWriter) {
    FixtureFolder folder;
    const auto fifo = folder / "f";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto outcome = std::async(std::launch::async, [&] { return refusalOf(fifo); });
    if (outcome.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Free the blocked opener, so the program can end and report.
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        ::close(writer);
        FAIL() << "opening a FIFO waits for a writer";
    }
    const Refusal got = outcome.get();
    EXPECT_EQ(got.kind, std::nullopt);
    EXPECT_EQ(got.code, platform::audioFileUnreadable);
}

// A header that claims 2^40 frames over 1000 real ones (RF64, 64-bit sizes) opens with its real
// length; nothing is sized by the claim.
TEST(Refusal, AHeaderClaimingTwoToTheFortyFramesOpensWithItsRealLength) {
    FixtureFolder folder;
    const auto file = folder / "huge.wav";
    {
        std::ofstream out(file, std::ios::binary);
        auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u64 = [&](std::uint64_t v) { out.write(reinterpret_cast<const char*>(&v), 8); };
        const std::uint64_t claimed = std::uint64_t(1) << 40;
        out << "RF64";
        u32(0xFFFFFFFF);
        out << "WAVEds64";
        u32(28);
        u64(0xFFFFFFFF);
        u64(claimed * 4);
        u64(claimed);
        u32(0);
        out << "fmt ";
        u32(16);
        u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
        out << "data";
        u32(0xFFFFFFFF);
        for (int i = 0; i < 2000; ++i) u16(std::uint16_t(i * 7));
    }
    auto reader = AudioFiles::open(file);
    EXPECT_EQ(reader->lengthFrames(), 1000);
}

} // namespace
} // namespace kovix::test
