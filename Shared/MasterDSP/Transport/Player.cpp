#include "Player.h"

#include <algorithm>

#include "KernelRestart.h"

namespace kovix::dsp {

Player::Player(uint64_t frames, double sampleRate) : kernel_(sampleRate), source_(frames) {}

void Player::render(float* left, float* right, uint32_t n) noexcept {
    const Transport::Word word = transport_.read();
    if (transport_.noticeRestart(word)) {
        cursor_ = 0;
        restartKernel(kernel_, processedAtRestart_);
    }
    if (Transport::stateOf(word) != KMPlaying) {
        std::fill_n(left, n, 0.0f);
        std::fill_n(right, n, 0.0f);
        return;
    }

    // The zeros read past the source carry the look-ahead's tail out of the kernel.
    const uint64_t end = source_.frames() + kernel_.lookAhead();
    const uint32_t count = uint32_t(std::min<uint64_t>(end - cursor_, n));
    source_.read(cursor_, left, right, count);
    if (count > 0) kernel_.process(left, right, count);
    std::fill(left + count, left + n, 0.0f);
    std::fill(right + count, right + n, 0.0f);
    cursor_ += count;

    // Source frames read, not frames heard: the player's position ignores the look-ahead.
    transport_.publishPosition(word, std::min(source_.frames(), cursor_));
    if (cursor_ >= end) transport_.markEnded(word);
}

} // namespace kovix::dsp
