// The unit's current engine binding, exchanged by allocation while other threads use it.
//
// Readers (the parameter tree's callbacks on any thread, the main thread's readings) run their
// engine call inside read(), which is lock-free: two atomic counts and one atomic load, no
// allocation. replace() publishes the new binding at once and lets go of the old one only when
// no reader is inside read() any more, so a reader always works on a live kernel: the old one
// or the new one. replace() runs on the host's control thread, one call at a time.
#pragma once

#include "DSPBox.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kovix::audiounit {

class EngineSlot final {
public:
    explicit EngineSlot(std::shared_ptr<models::DSPBox> box);
    EngineSlot(const EngineSlot&) = delete;
    EngineSlot& operator=(const EngineSlot&) = delete;

    // use(const DSPBox&) on the current engine, which stays alive until use returns.
    template <class Use>
    decltype(auto) read(Use&& use) const {
        readers_.fetch_add(1, std::memory_order_seq_cst);
        const Leave leave{readers_};
        return use(*current_.load(std::memory_order_seq_cst));
    }

    // Publishes box, which must be set up already (readers use it at once), then waits
    // (yielding) until readers of the old binding have left, and releases that.
    void replace(std::shared_ptr<models::DSPBox> box);

private:
    struct Leave {
        std::atomic<std::uint32_t>& readers;
        ~Leave() { readers.fetch_sub(1, std::memory_order_release); }
    };

    std::shared_ptr<models::DSPBox> owner_; // touched by replace() and destruction only
    std::atomic<const models::DSPBox*> current_;
    mutable std::atomic<std::uint32_t> readers_{0};
};

} // namespace kovix::audiounit
