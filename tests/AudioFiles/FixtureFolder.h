// A private temporary folder per test, filled with fixtures made by sox and ffmpeg at test time
// and removed afterwards, and the read-back of WAV files through an independent reader.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kovix::test {

class FixtureFolder {
public:
    FixtureFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kmtest-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~FixtureFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    FixtureFolder(const FixtureFolder&) = delete;
    FixtureFolder& operator=(const FixtureFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Names of everything in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

// Points the process's temporary folder ($TMPDIR) at a new folder of the test's own, so a test
// can show that nothing is left there; the previous value comes back at the end.
class PrivateTemporaryFolder {
public:
    explicit PrivateTemporaryFolder(std::filesystem::path folder) : path_(std::move(folder)) {
        std::filesystem::create_directory(path_);
        if (const char* previous = std::getenv("TMPDIR")) previous_ = previous;
        setenv("TMPDIR", path_.c_str(), 1);
    }
    ~PrivateTemporaryFolder() {
        if (previous_)
            setenv("TMPDIR", previous_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool empty() const { return std::filesystem::is_empty(path_); }

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

// Runs a shell command quietly; the test fails when it does not exit with 0.
inline void run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    ASSERT_EQ(status, 0) << command;
}

inline std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Makes a file with sox: `sox -r RATE -n [format options] file synth SECONDS …`.
inline void soxSynth(const std::filesystem::path& file, const std::string& options,
                     const std::string& synth) {
    run("sox -R " + options + " -n " + quoted(file) + " synth " + synth);
}

inline std::vector<char> fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every item below `root` by its relative path, with the bytes of each file (a folder has none).
inline std::map<std::string, std::vector<char>> contentsOf(const std::filesystem::path& root) {
    std::map<std::string, std::vector<char>> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        contents[std::filesystem::relative(entry.path(), root).string()] =
            entry.is_regular_file() ? fileBytes(entry.path()) : std::vector<char>();
    return contents;
}

// The file's samples as ffmpeg decodes them, interleaved, as signed 32-bit integers
// (a 16-bit sample k arrives as k << 16, a 24-bit one as k << 8).
inline std::vector<std::int32_t> ffmpegSamples(const std::filesystem::path& file) {
    const std::string command = "ffmpeg -v error -i " + quoted(file) + " -f s32le -";
    std::vector<std::int32_t> samples;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return samples;
    std::int32_t buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, sizeof(std::int32_t), 4096, pipe)) > 0)
        samples.insert(samples.end(), buffer, buffer + got);
    pclose(pipe);
    return samples;
}

// The frames ffmpeg decodes from the file, taken as stereo.
inline std::int64_t ffmpegFrames(const std::filesystem::path& file) {
    const std::string command = "ffmpeg -v error -i " + quoted(file) + " -ac 2 -f s16le - | wc -c";
    FILE* pipe = popen(command.c_str(), "r");
    long long bytes = 0;
    if (pipe == nullptr || fscanf(pipe, "%lld", &bytes) != 1) ADD_FAILURE() << command;
    if (pipe != nullptr) pclose(pipe);
    return bytes / 4;
}

// The file's samples as libsndfile reads them, interleaved floats (integers as k / 2^(bits − 1)):
// a quick second reader, where starting ffmpeg for every file would cost a second each.
struct Interleaved {
    int channels = 0;
    std::vector<float> samples;
};

inline Interleaved sndfileSamples(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (handle == nullptr) return {};
    Interleaved read{info.channels, std::vector<float>(std::size_t(info.frames * info.channels))};
    read.samples.resize(
        std::size_t(sf_readf_float(handle, read.samples.data(), info.frames) * info.channels));
    sf_close(handle);
    return read;
}

} // namespace kovix::test
