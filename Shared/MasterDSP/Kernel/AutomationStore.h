#pragma once

#include <atomic>
#include <cstdint>

namespace kovix::dsp {

// Revision counters and sample-accurate ramps of a kernel's 306 automation addresses. The
// values themselves live in the kernel; this store decides when a ramp writes what.
//
// A ramp stays live only while its address's counter equals the revision it recorded: any
// other write to the address bumps the counter and so cancels the ramp at the next check.
class AutomationStore {
public:
    static constexpr uint32_t kAddresses = 306;
    // Longest piece a block is cut into while a ramp runs.
    static constexpr uint32_t kMaxPiece = 32;

    // One accepted write: the address's counter, then the global one (no ordering needed).
    void countWrite(uint32_t address) noexcept {
        revisions_[address].fetch_add(1, std::memory_order_relaxed);
        globalRevision_.fetch_add(1, std::memory_order_relaxed);
    }
    uint64_t revision() const noexcept { return globalRevision_.load(std::memory_order_relaxed); }
    uint64_t revision(uint32_t address) const noexcept {
        return revisions_[address].load(std::memory_order_relaxed);
    }

    // Replaces any ramp on the address. Render thread only, like the piece scan.
    void startRamp(uint32_t address, float start, float target, uint32_t frames) noexcept;

    // Cancels every ramp started before this call, from any thread: the render thread drops
    // them at its next scan.
    void cancelAll() noexcept { epoch_.fetch_add(1, std::memory_order_acq_rel); }

    // Frames of the next piece of a block with `remaining` frames left; drops stale ramps.
    uint32_t nextPiece(uint32_t remaining) noexcept;

    // After a piece has run: every live ramp steps by `piece` frames and writes its value
    // through write(address, value), which must count the write; the ramp then follows the
    // counter it just bumped. Real-time: a fixed scan of the 306 records.
    template <class Write>
    void advance(uint32_t piece, Write&& write) noexcept {
        if (!anyLive_) return;
        forEachLiveRamp([&](uint32_t address, Ramp& ramp) {
            ramp.elapsed += piece;
            const float value = ramp.start + (ramp.target - ramp.start) *
                                                 static_cast<float>(ramp.elapsed) /
                                                 static_cast<float>(ramp.total);
            write(address, value);
            ++ramp.revision;
            if (ramp.elapsed >= ramp.total) ramp.total = 0;
        });
    }

private:
    struct Ramp {
        float start = 0.0f;
        float target = 0.0f;
        uint32_t elapsed = 0;
        uint32_t total = 0; // 0: no ramp
        uint64_t revision = 0;
        uint64_t epoch = 0;
    };

    bool isLive(uint32_t address, const Ramp& ramp) const noexcept {
        return ramp.revision == revision(address) &&
               ramp.epoch == epoch_.load(std::memory_order_acquire);
    }

    // Calls visit(address, ramp) for every live ramp and drops the stale ones on the way.
    // Real-time: a fixed scan of the records.
    template <class Visit>
    void forEachLiveRamp(Visit&& visit) noexcept {
        for (uint32_t address = 0; address < kAddresses; ++address) {
            Ramp& ramp = ramps_[address];
            if (ramp.total == 0) continue;
            if (!isLive(address, ramp)) {
                ramp.total = 0;
                continue;
            }
            visit(address, ramp);
        }
    }

    Ramp ramps_[kAddresses];
    bool anyLive_ = false;
    std::atomic<uint64_t> revisions_[kAddresses] = {};
    std::atomic<uint64_t> globalRevision_{0};
    std::atomic<uint64_t> epoch_{0};
};

} // namespace kovix::dsp
