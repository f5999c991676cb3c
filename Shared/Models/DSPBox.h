// The single owner of one processing kernel. Shared by reference (std::shared_ptr): the kernel
// is destroyed when the last holder lets go, so whoever passes the handle on keeps the box.
#pragma once

#include "Settings.h"

#include "KMEngine.h"

namespace kovix::models {

class DSPBox final {
public:
    // Throws MasterError(allocation) when the engine gives no kernel (rate not finite or
    // outside 8000..384000 Hz, or memory short).
    explicit DSPBox(double sampleRate);
    ~DSPBox();
    DSPBox(const DSPBox&) = delete;
    DSPBox& operator=(const DSPBox&) = delete;

    KMKernel* handle() const noexcept { return handle_; }
    double sampleRate() const noexcept { return sampleRate_; }

    // Sets the nine chain values and lets the smoothed values jump to them, so a fresh render
    // does not start with a glide.
    void apply(const Settings& settings) noexcept;

private:
    KMKernel* const handle_;
    const double sampleRate_;
};

} // namespace kovix::models
