/*
 * Sums the stems into the output in pieces of at most pieceFrames frames. Each piece is zeroed,
 * every stem adds its processed, level-panned signal, and the master kernel then processes the sum
 * in place. A transport restart rewinds the shared cursor and resets only those kernels that have
 * run.
 */
#include "StemMixer.h"

#include <algorithm>
#include <cmath>

#include "KernelRestart.h"

namespace kovix::dsp {

StemMixer::StemMixer(const uint64_t* frameCounts, uint32_t stemCount, double sampleRate)
    : master_(sampleRate), glide_(std::exp(-1.0 / (0.015 * sampleRate))) {
    // Each StemChannel sits behind its own pointer, so its address stays fixed wherever the
    // vector's storage lives.
    stems_.reserve(stemCount);
    for (uint32_t i = 0; i < stemCount; ++i) {
        stems_.push_back(std::make_unique<StemChannel>(frameCounts[i], sampleRate));
        longest_ = std::max(longest_, frameCounts[i]);
    }
}

bool StemMixer::anySoloed() const noexcept {
    return std::any_of(stems_.begin(), stems_.end(),
                       [](const std::unique_ptr<StemChannel>& stem) { return stem->soloed(); });
}

void StemMixer::render(float* left, float* right, uint32_t n) noexcept {
    const Transport::Word word = transport_.read();
    if (transport_.noticeRestart(word)) {
        cursor_ = 0;
        restartKernel(master_, masterProcessedAtRestart_);
        for (auto& stem : stems_) stem->restart();
    }
    if (Transport::stateOf(word) != KMPlaying) {
        std::fill_n(left, n, 0.0f);
        std::fill_n(right, n, 0.0f);
        return;
    }

    const uint64_t latency = this->latency();
    const uint64_t end = longest_ + latency;
    // Solo is decided once per block, so every stem in the block applies the same solo state.
    const bool soloing = anySoloed();
    for (auto& stem : stems_) stem->takeImmediateChange(soloing);

    uint32_t done = 0;
    while (done < n && cursor_ < end) {
        // The cap is pieceFrames because the scratch arrays hold that many frames, so a call with
        // n = 1500 runs as 1024 and then 476.
        const uint32_t piece = uint32_t(std::min<uint64_t>({n - done, pieceFrames, end - cursor_}));
        float* pieceLeft = left + done;
        float* pieceRight = right + done;
        std::fill_n(pieceLeft, piece, 0.0f);
        std::fill_n(pieceRight, piece, 0.0f);
        for (auto& stem : stems_)
            stem->mixInto(cursor_, piece, scratchLeft_.data(), scratchRight_.data(), pieceLeft,
                          pieceRight, soloing, glide_);
        master_.process(pieceLeft, pieceRight, piece);
        cursor_ += piece;
        done += piece;
    }
    std::fill(left + done, left + n, 0.0f);
    std::fill(right + done, right + n, 0.0f);

    // What is heard lags what was read by both kernels' look-ahead.
    const uint64_t heard = cursor_ > latency ? cursor_ - latency : 0;
    transport_.publishPosition(word, std::min(heard, longest_));
    if (cursor_ >= end) transport_.markEnded(word);
}

} // namespace kovix::dsp
