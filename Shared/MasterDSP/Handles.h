#pragma once

// The opaque handles of KMEngine.h are the engine's own objects; these casts are the only
// place where one is turned into the other.

#include "KMEngine.h"

namespace kovix::dsp {

class Kernel;
class Analyzer;
class Player;
class StemMixer;

inline Kernel* kernelOf(KMKernel* handle) {
    return reinterpret_cast<Kernel*>(handle);
}
inline const Kernel* kernelOf(const KMKernel* handle) {
    return reinterpret_cast<const Kernel*>(handle);
}
inline KMKernel* handleOf(Kernel* kernel) {
    return reinterpret_cast<KMKernel*>(kernel);
}

inline Analyzer* analyzerOf(KMAnalyzer* handle) {
    return reinterpret_cast<Analyzer*>(handle);
}
inline KMAnalyzer* handleOf(Analyzer* analyzer) {
    return reinterpret_cast<KMAnalyzer*>(analyzer);
}

inline Player* playerOf(KMPlayer* handle) {
    return reinterpret_cast<Player*>(handle);
}
inline const Player* playerOf(const KMPlayer* handle) {
    return reinterpret_cast<const Player*>(handle);
}
inline KMPlayer* handleOf(Player* player) {
    return reinterpret_cast<KMPlayer*>(player);
}

inline StemMixer* mixerOf(KMMixer* handle) {
    return reinterpret_cast<StemMixer*>(handle);
}
inline const StemMixer* mixerOf(const KMMixer* handle) {
    return reinterpret_cast<const StemMixer*>(handle);
}
inline KMMixer* handleOf(StemMixer* mixer) {
    return reinterpret_cast<KMMixer*>(mixer);
}

} // namespace kovix::dsp
