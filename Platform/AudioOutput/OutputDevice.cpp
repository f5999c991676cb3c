#include "OutputDevice.h"

#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include "AudioOutputError.h"
#include "DeviceStream.h"
#include "OutputMix.h"

namespace kovix::platform {

namespace {

// Closes the stream on a thread of its own and waits for that at most `wait`. A device that went
// away may not let its stream close (PortAudio waits for a callback that never comes): the
// thread then goes on waiting, holding the stream, and this returns.
void closeWithin(std::shared_ptr<DeviceStream> stream, std::chrono::nanoseconds wait) noexcept {
    auto closed = std::make_shared<std::promise<void>>();
    auto done = closed->get_future();
    try {
        std::thread([stream = std::move(stream), closed]() mutable {
            stream->close();
            stream.reset();
            closed->set_value();
        }).detach();
    } catch (const std::system_error&) {
        return; // no thread to wait for: the stream was let go here
    }
    done.wait_for(wait);
}

// Shared by the device and its outputs; whoever lets go last ends it within closeWait.
std::shared_ptr<DeviceStream> shared(std::unique_ptr<DeviceStream> stream) {
    return {stream.release(), [](DeviceStream* last) {
                closeWithin(std::shared_ptr<DeviceStream>(last), OutputDevice::closeWait);
            }};
}

} // namespace

struct OutputDevice::Playing {
    std::shared_ptr<DeviceStream> stream;
    std::unique_ptr<OutputSource> source;
};

class OutputDevice::Output final : public AudioOutput {
public:
    explicit Output(std::shared_ptr<OutputDevice> device) : device_(std::move(device)) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() override { stop(); }

    void start(double sampleRate, RenderCallback render) override {
        Playing playing = device_->play(sampleRate, std::move(render));
        const std::lock_guard lock(mutex_);
        stream_ = std::move(playing.stream);
        source_ = std::move(playing.source);
    }

    void stop() noexcept override {
        std::shared_ptr<DeviceStream> stream;
        std::unique_ptr<OutputSource> source;
        {
            const std::lock_guard lock(mutex_);
            stream = std::move(stream_);
            source = std::move(source_);
        }
        if (!stream) return;
        const std::lock_guard lock(device_->mutex_);
        stream->mix().remove(source.get());
        source.reset(); // no cycle uses it any more: the callback's captures may end
        device_->releaseIfUnused(stream);
        // `stream` is let go after the lock: a last holder ends it there.
    }

    bool lost() const noexcept override {
        const std::lock_guard lock(mutex_);
        return stream_ && !stream_->running();
    }

private:
    const std::shared_ptr<OutputDevice> device_;
    mutable std::mutex mutex_; // guards the members below (lost() is asked from other threads)
    std::shared_ptr<DeviceStream> stream_;
    std::unique_ptr<OutputSource> source_;
};

std::shared_ptr<AudioOutput> OutputDevice::makeOutput() {
    return std::make_shared<Output>(shared_from_this());
}

void OutputDevice::close() noexcept {
    std::shared_ptr<DeviceStream> ending;
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        ending = std::move(stream_);
    }
    opened_.notify_all();
    if (ending) closeWithin(std::move(ending), closeWait);
}

OutputDevice::Playing OutputDevice::play(double sourceRate, RenderCallback render) {
    // Declared before the lock, so that a last holder ends its stream after the lock.
    std::shared_ptr<DeviceStream> lost, opened;
    Playing playing;
    std::unique_lock lock(mutex_);
    if (!opened_.wait_for(lock, openWait, [&] { return !opening_ || closed_; }))
        throw outputUnreachableError(); // the other opening hangs in the server
    if (closed_) throw outputLostError();
    if (stream_ && !stream_->running()) lost = std::move(stream_); // its outputs still hold it
    if (!stream_) {
        opened = openStream(lock, sourceRate);
        if (closed_) throw outputLostError();
        stream_ = opened;
    }
    playing.stream = stream_;
    try {
        playing.source =
            std::make_unique<OutputSource>(std::move(render), sourceRate, stream_->rate());
        if (!stream_->mix().add(playing.source.get())) throw outputLimitError(OutputMix::capacity);
    } catch (...) {
        playing.source.reset(); // the callback ends here
        releaseIfUnused(playing.stream);
        throw;
    }
    return playing;
}

std::shared_ptr<DeviceStream> OutputDevice::openStream(std::unique_lock<std::mutex>& lock,
                                                       double sourceRate) {
    opening_ = true;
    lock.unlock();
    std::unique_ptr<DeviceStream> stream;
    std::exception_ptr failure;
    try {
        stream = openDeviceStream(sourceRate);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    opening_ = false;
    opened_.notify_all();
    if (failure) std::rethrow_exception(failure);
    return shared(std::move(stream));
}

void OutputDevice::releaseIfUnused(const std::shared_ptr<DeviceStream>& stream) noexcept {
    if (stream == stream_ && stream->mix().empty()) stream_.reset();
}

} // namespace kovix::platform
