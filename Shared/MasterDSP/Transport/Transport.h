#pragma once

// The lock-free transport shared by the single-file player and the stem mixer.

#include <atomic>
#include <cstdint>

#include "KMEngine.h"

namespace kovix::dsp {

// One 64-bit word: the state (KMStopped, KMPlaying, KMPaused, KMEnded) in bits 0-2 and a
// generation above it that grows whenever playback must restart from the beginning. Control
// threads change the word only by compare-and-swap and never touch signal state; the render
// thread notices a new generation and rewinds and resets its kernels itself.
//
// The position is published by the render thread and zeroed by Stop. Both sides use
// sequentially consistent operations so that Stop's zero always wins against a render that
// read the word just before the Stop (see publishPosition).
class Transport {
public:
    using Word = uint64_t;

    static constexpr int32_t stateOf(Word word) noexcept { return int32_t(word & stateMask); }
    static constexpr uint64_t generationOf(Word word) noexcept { return word >> generationShift; }

    // Control side, any thread.

    // Resumes a pause, starts after a stop, restarts from the beginning after the end.
    void play() noexcept {
        Word old = word_.load(std::memory_order_acquire);
        Word next;
        do {
            const Word generation = old & ~stateMask;
            next = (stateOf(old) == KMEnded ? generation + generationStep : generation) | KMPlaying;
        } while (!word_.compare_exchange_weak(old, next, std::memory_order_acq_rel,
                                              std::memory_order_acquire));
    }

    // Only while playing; every other state stays as it is.
    void pause() noexcept {
        Word old = word_.load(std::memory_order_acquire);
        do {
            if (stateOf(old) != KMPlaying) return;
        } while (!word_.compare_exchange_weak(old, (old & ~stateMask) | KMPaused,
                                              std::memory_order_acq_rel,
                                              std::memory_order_acquire));
    }

    // Always starts a new generation, so the next render rewinds; the position reads 0 at once.
    void stop() noexcept {
        Word old = word_.load(std::memory_order_seq_cst);
        while (!word_.compare_exchange_weak(old, (old & ~stateMask) + generationStep,
                                            std::memory_order_seq_cst)) {
        }
        position_.store(0, std::memory_order_seq_cst);
    }

    int32_t state() const noexcept { return stateOf(word_.load(std::memory_order_acquire)); }
    uint64_t position() const noexcept { return position_.load(std::memory_order_acquire); }

    // Render side, the audio thread only.

    Word read() const noexcept { return word_.load(std::memory_order_seq_cst); }

    // True once per new generation of the word just read: the caller rewinds and resets.
    bool noticeRestart(Word word) noexcept {
        const uint64_t generation = generationOf(word);
        if (generation == generationSeen_) return false;
        generationSeen_ = generation;
        return true;
    }

    // Publishes a position reached while rendering under word, unless a transport call changed
    // the word since it was read. A Stop can still land between that check and the store; the
    // second look at the word then finds the new generation and puts back the 0 that Stop
    // wrote. If the second look misses the Stop, the Stop's own store of 0 comes later.
    void publishPosition(Word word, uint64_t position) noexcept {
        if (word_.load(std::memory_order_seq_cst) != word) return;
        position_.store(position, std::memory_order_seq_cst);
        if (generationOf(word_.load(std::memory_order_seq_cst)) != generationOf(word))
            position_.store(0, std::memory_order_seq_cst);
    }

    // Marks the playback of word as ended; a transport call that changed the word meanwhile wins.
    void markEnded(Word word) noexcept {
        Word expected = word;
        word_.compare_exchange_strong(expected, (word & ~stateMask) | KMEnded,
                                      std::memory_order_acq_rel, std::memory_order_acquire);
    }

private:
    static constexpr Word stateMask = 7;
    static constexpr unsigned generationShift = 3;
    static constexpr Word generationStep = Word{1} << generationShift;

    std::atomic<Word> word_{0};
    std::atomic<uint64_t> position_{0};
    uint64_t generationSeen_ = 0; // render thread only
};

} // namespace kovix::dsp
