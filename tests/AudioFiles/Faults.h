// Fault injection through AudioIO: a writer that fails at a chosen write, and a record of the
// writers an operation created.
#pragma once

#include "AudioErrors.h"
#include "AudioIO.h"
#include "FileOperations.h"

#include <memory>
#include <vector>

namespace kovix::test {

// Passes writes through to a real writer until the failing one, which throws like a full disk,
// naming the file as the real writer does (shownAs when given).
class FailingWriter final : public platform::WavWriter {
public:
    FailingWriter(const std::filesystem::path& file, const platform::WavFormat& format,
                  const std::filesystem::path& shownAs, int failingWrite)
        : inner_(platform::createWavWriter(file, format, shownAs)),
          name_(platform::shownName(file, shownAs)),
          remaining_(failingWrite) {}
    void write(const float* const* channels, std::uint32_t frames) override {
        if (remaining_-- == 0)
            throw platform::audioFileError(platform::audioFileWriteFailed, name_, ENOSPC);
        inner_->write(channels, frames);
    }
    void close() override { inner_->close(); }

private:
    std::unique_ptr<platform::WavWriter> inner_;
    std::string name_;
    int remaining_;
};

// States more frames than the file holds, like a header whose audio was cut off.
class OverstatingReader final : public platform::AudioFileReader {
public:
    OverstatingReader(std::unique_ptr<platform::AudioFileReader> inner, std::int64_t extraFrames)
        : inner_(std::move(inner)), extra_(extraFrames) {}
    std::uint32_t channelCount() const noexcept override { return inner_->channelCount(); }
    double sampleRate() const noexcept override { return inner_->sampleRate(); }
    std::int64_t lengthFrames() const noexcept override { return inner_->lengthFrames() + extra_; }
    std::int64_t framePosition() const noexcept override { return inner_->framePosition(); }
    bool holdsPlainSamples() const noexcept override { return inner_->holdsPlainSamples(); }
    std::uint32_t read(float* const* channels, std::uint32_t capacity) override {
        return inner_->read(channels, capacity);
    }
    void rewind() override { inner_->rewind(); }

private:
    std::unique_ptr<platform::AudioFileReader> inner_;
    std::int64_t extra_;
};

// The formats of every writer created, and the failure of the n-th write of every integer
// (float) writer when failingIntegerWrite (failingFloatWrite) ≥ 0.
struct WriterLog {
    std::vector<platform::WavFormat> created;
    int failingIntegerWrite = -1;
    int failingFloatWrite = -1;

    audio::AudioIO io() {
        audio::AudioIO io;
        io.createWriter =
            [this](const std::filesystem::path& path, const platform::WavFormat& format,
                   const std::filesystem::path& shownAs) -> std::unique_ptr<platform::WavWriter> {
            created.push_back(format);
            const int failing = format.isFloat ? failingFloatWrite : failingIntegerWrite;
            if (failing < 0) return platform::createWavWriter(path, format, shownAs);
            return std::make_unique<FailingWriter>(path, format, shownAs, failing);
        };
        return io;
    }
    int floatWriters() const {
        int n = 0;
        for (const auto& f : created) n += f.isFloat ? 1 : 0;
        return n;
    }
};

} // namespace kovix::test
