#include "EngineSlot.h"

#include <thread>
#include <utility>

namespace kovix::audiounit {

EngineSlot::EngineSlot(std::shared_ptr<models::DSPBox> box)
    : owner_(std::move(box)), current_(owner_.get()) {}

void EngineSlot::replace(std::shared_ptr<models::DSPBox> box) {
    const std::shared_ptr<models::DSPBox> old = std::exchange(owner_, std::move(box));
    current_.store(owner_.get(), std::memory_order_seq_cst);
    // A reader counts itself, then loads the pointer; this side stores the pointer, then loads
    // the count. With all four operations seq_cst they fall into one total order, so either this
    // load sees the reader's count, or the reader's load comes after the store and sees the new
    // engine. A weaker load here could be satisfied before the store is visible (store-load
    // reordering) and miss a reader still holding the old engine. The zero it finally reads
    // comes from the readers' release decrements, so their calls happen before the old engine
    // goes.
    while (readers_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

} // namespace kovix::audiounit
