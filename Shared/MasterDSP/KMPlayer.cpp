// The single-file player's functions of the engine interface.

#include <new>

#include "Handles.h"
#include "KMEngine.h"
#include "Player.h"
#include "StereoSource.h"

using namespace kovix::dsp;

namespace {

// Upper bound on the frame count a player can be created with: 2^26 frames, about 23 minutes at 48
// kHz.
constexpr uint64_t maxPlayerFrames = 67'108'864;

} // namespace

extern "C" {

KMPlayer* KMPlayerCreate(uint64_t frames, double sampleRate) {
    // Zero frames, more than maxPlayerFrames, or a rate isPlaybackRate refuses return null before
    // anything is allocated.
    if (frames < 1 || frames > maxPlayerFrames || !isPlaybackRate(sampleRate)) return nullptr;
    try {
        // A failed allocation becomes a null handle, so bad_alloc never crosses the C boundary;
        // other exceptions are not caught here.
        return handleOf(new Player(frames, sampleRate));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void KMPlayerDestroy(KMPlayer* player) {
    delete playerOf(player);
}

KMKernel* KMPlayerKernel(KMPlayer* player) {
    // No new object is made: the handle wraps the address that kernel() returns.
    return handleOf(&playerOf(player)->kernel());
}

int32_t KMPlayerLoad(KMPlayer* player, const float* left, const float* right, uint64_t offset,
                     uint32_t frames) {
    // The source's bool result becomes 1 or 0 for C callers.
    return playerOf(player)->source().load(left, right, offset, frames) ? 1 : 0;
}

void KMPlayerPlay(KMPlayer* player) {
    playerOf(player)->transport().play();
}
void KMPlayerPause(KMPlayer* player) {
    playerOf(player)->transport().pause();
}
void KMPlayerStop(KMPlayer* player) {
    playerOf(player)->transport().stop();
}
int32_t KMPlayerState(const KMPlayer* player) {
    return playerOf(player)->transport().state();
}
uint64_t KMPlayerPosition(const KMPlayer* player) {
    return playerOf(player)->transport().position();
}

void KMPlayerRender(KMPlayer* player, float* left, float* right, uint32_t frames) {
    playerOf(player)->render(left, right, frames);
}

} // extern "C"
