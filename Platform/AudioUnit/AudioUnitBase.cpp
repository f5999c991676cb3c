/*
 * Keeps the component description and saves its three codes as the base's state; restoring state
 * does nothing at this level.
 */
#include "AudioUnitBase.h"

namespace kovix::platform {

// The instantiation options are accepted and ignored.
AudioUnitBase::AudioUnitBase(const ComponentDescription& description, InstantiationOptions)
    : description_(description) {}

std::optional<StateDictionary> AudioUnitBase::fullState() const {
    // Only type, subtype and manufacturer are saved, each converted to StateNumber; the flags and
    // flags mask are left out.
    return StateDictionary{
        {"type", static_cast<StateNumber>(description_.componentType)},
        {"subtype", static_cast<StateNumber>(description_.componentSubType)},
        {"manufacturer", static_cast<StateNumber>(description_.componentManufacturer)},
    };
}

void AudioUnitBase::setFullState(const std::optional<StateDictionary>&) {}

} // namespace kovix::platform
