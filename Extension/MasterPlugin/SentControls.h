#pragma once

// What run() has sent of each control port into the unit, shared with a state save on another
// thread.
//
// run() sends a control's port value as a render event when it differs from the last one sent.
// A save before the next run writes the unsent values into the unit itself, so that the saved
// state holds what the host shows; meanwhile run() may send a newer value, and the save's older
// one must not be the one that stays. So each control keeps one word: the bits of the value last
// sent and a count of run()'s sends. The save takes the word before it reads the port and looks
// again after its write (settle): when run() sent in between, that send may have reached the
// unit before the save's write, so the control is marked unsent and the next run sends the
// port's value again. Both sides change the word only by read-modify-write operations
// (acquire-release): a send after the save's second look reads what that look wrote, so the
// save's write happens before the send reaches the unit, and the send stays.
//
// Threads: markSent and forget belong to run() (real-time: no lock, no allocation); snapshot
// and settle to the one thread that saves.

#include "PluginPorts.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace kovix::plugin {

class SentControls {
public:
    using Word = std::uint64_t;

    // Every control unsent.
    SentControls() noexcept {
        for (auto& word : words_) word.store(kNeverSent, std::memory_order_relaxed);
    }

    // Whether the word says that `bits` were the last value sent.
    static bool holds(Word word, std::uint32_t bits) noexcept {
        return static_cast<std::uint32_t>(word) == bits;
    }

    // ---- run()
    Word current(std::uint32_t control) const noexcept {
        return words_[control].load(std::memory_order_relaxed);
    }
    // Before the value's event reaches the unit. Release: a save that sees the new word also
    // sees the port value run() read.
    void markSent(std::uint32_t control, std::uint32_t bits) noexcept {
        const Word word = Word{++sends_[control]} << 32 | bits;
        words_[control].exchange(word, std::memory_order_acq_rel);
    }
    // The control's value is sent again at the next run.
    void forget(std::uint32_t control) noexcept { markSent(control, kNeverSent); }

    // ---- The saving thread
    // Taken before the port is read: a word run() stored later shows in settle().
    Word snapshot(std::uint32_t control) const noexcept {
        return words_[control].load(std::memory_order_acquire);
    }
    // After the save wrote the control's value into the unit.
    void settle(std::uint32_t control, Word before) noexcept {
        // A read-modify-write, not a load: a later send reads what it wrote.
        Word now = words_[control].fetch_or(0, std::memory_order_acq_rel);
        if (now == before) return;
        // A failed exchange means run() sent once more after the look: that send stays.
        words_[control].compare_exchange_strong(now, (now & ~Word{0xffffffffu}) | kNeverSent,
                                                std::memory_order_acq_rel);
    }

private:
    // A NaN payload no host writes: the control's value has to be sent at the next run.
    static constexpr std::uint32_t kNeverSent = 0x7fbadbadu;

    std::array<std::atomic<Word>, kParameterPortCount> words_;
    std::array<std::uint32_t, kParameterPortCount> sends_{}; // run() only
};

} // namespace kovix::plugin
