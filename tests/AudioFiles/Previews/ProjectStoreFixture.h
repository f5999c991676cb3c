// What the project package tests share: a temporary folder of their own (also as the
// temporary directory, so a test can show that no workspace is left behind), a session with two
// stems and a stereo file, and the way a load fails.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AudioAsset.h"
#include "AudioErrors.h"
#include "FixtureFolder.h"
#include "MasterError.h"
#include "MasterProjectStore.h"
#include "PreviewTestSupport.h"
#include "Session.h"
#include "SessionJson.h"

namespace kovix::test {

namespace Store = audio::MasterProjectStore;

inline std::string textOf(const std::filesystem::path& file) {
    const auto bytes = fileBytes(file);
    return {bytes.begin(), bytes.end()};
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// A WAV file whose data chunk declares `frames` frames of 16/24-bit PCM or 64-bit float, written
// as a header over a sparse file: it reads as silence and takes almost no room on the disk,
// whatever length it declares.
inline void sparseWav(const std::filesystem::path& file, std::uint32_t rate, std::uint16_t channels,
                      std::uint16_t bits, std::uint64_t frames) {
    const bool floating = bits == 64;
    const std::uint32_t frameBytes = channels * bits / 8u;
    const std::uint64_t dataBytes = frames * frameBytes;
    std::string header;
    const auto put = [&](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) header.push_back(char((value >> (8 * i)) & 0xFF));
    };
    const std::uint32_t formatBytes = floating ? 18 : 16;
    const std::uint32_t headerBytes = 12 + 8 + formatBytes + (floating ? 12 : 0) + 8;
    header += "RIFF";
    put(headerBytes - 8 + dataBytes, 4);
    header += "WAVEfmt ";
    put(formatBytes, 4);
    put(floating ? 3 : 1, 2);
    put(channels, 2);
    put(rate, 4);
    put(std::uint64_t(rate) * frameBytes, 4);
    put(frameBytes, 2);
    put(bits, 2);
    if (floating) {
        put(0, 2);
        header += "fact";
        put(4, 4);
        put(frames, 4);
    }
    header += "data";
    put(dataBytes, 4);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << header;
    }
    std::filesystem::resize_file(file, header.size() + dataBytes);
}

class ProjectStoreTest : public ::testing::Test {
protected:
    ProjectStoreTest() {
        soxSynth(folder / "drums.wav", "-r 48000 -c 2 -b 16", "0.3 pinknoise gain -12");
        // A stem file without an extension: sox is told the type of its output.
        run("sox -R -r 48000 -c 1 -n -b 16 -t wav " + quoted(folder / "bass") +
            " synth 0.2 sine 60 gain -12");
        soxSynth(folder / "song.flac", "-r 44100 -c 2 -b 16", "0.3 sine 440 gain -12");
        session.mode = models::Mode::stems;
        session.stems.emplace_back("Drums", "drums.wav");
        session.stems.emplace_back("Bass", "bass");
        session.settings.makeup = 2;
        assets[session.stems[0].id] = std::make_shared<models::AudioAsset>(folder / "drums.wav");
        assets[session.stems[1].id] = std::make_shared<models::AudioAsset>(folder / "bass");
        stereo = std::make_shared<models::AudioAsset>(folder / "song.flac");
    }

    // Which error load throws: "invalidPreset", "unsupported", "decoding", a domain, or "none".
    std::string loadFailure(const std::filesystem::path& package) {
        try {
            Store::load(package);
            return "none";
        } catch (const models::MasterError& error) {
            using Kind = models::MasterError::Kind;
            return error.kind() == Kind::invalidPreset ? "invalidPreset"
                   : error.kind() == Kind::unsupported ? "unsupported"
                                                       : "other";
        } catch (const models::DecodingError&) {
            return "decoding";
        } catch (const audio::DomainError& error) {
            return error.domain();
        }
    }

    // A saved package whose manifest the test then rewrites.
    std::filesystem::path savedPackage(const std::string& name = "p.koviproject") {
        const auto package = folder / name;
        Store::save(package, session, assets, stereo);
        return package;
    }

    nlohmann::json manifestOf(const std::filesystem::path& package) {
        return nlohmann::json::parse(textOf(package / "Project.json"));
    }

    FixtureFolder folder;
    const PrivateTemporaryFolder temporary{folder / "tmp"};
    models::Session session;
    models::AudioAssets assets;
    std::shared_ptr<const models::AudioAsset> stereo;
};

} // namespace kovix::test
