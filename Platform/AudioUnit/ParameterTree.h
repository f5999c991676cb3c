// A flat tree of host-visible parameters that keeps no values of its own.
//
// Every value read asks the tree's value provider and every write goes to its value observer,
// both installed by the implementor before the tree is shared; a tree without them reads 0 and
// drops writes. Reads and plain writes may come from any thread at the same time, so the two
// callbacks must be safe for that: the tree itself takes no lock on these paths and allocates
// nothing, which keeps them usable from a real-time thread.
//
// Gesture writes (setValue with an event type) additionally tell the host's parameter observers
// that a control was touched, moved or released. Observers are added and removed under a lock
// and called with it held, on the thread that made the gesture write; an observer must not add
// or remove observers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace kovix::platform {

// What a value means, for the host's display.
enum class ParameterUnit : std::uint32_t {
    generic = 0,
    indexed = 1,
    boolean = 2,
    percent = 3,
    hertz = 8,
    decibels = 13,
    milliseconds = 24,
    ratio = 25,
};

// Option bits of a parameter.
using ParameterFlags = std::uint32_t;
inline constexpr ParameterFlags kParameterFlag_CanRamp = 1u << 25;
inline constexpr ParameterFlags kParameterFlag_IsReadable = 1u << 30;
inline constexpr ParameterFlags kParameterFlag_IsWritable = 1u << 31;

using ParameterAddress = std::uint64_t;

// The kinds of gesture a write reports to the host.
enum class ParameterEventType : std::uint8_t { value = 0, touch = 1, release = 2 };

struct ParameterEvent {
    ParameterAddress address = 0;
    float value = 0;
    ParameterEventType eventType = ParameterEventType::value;
    std::uint64_t hostTime = 0;
};

// The attributes of one parameter, fixed when the tree is made.
struct ParameterSpec {
    std::string identifier;
    std::string displayName;
    ParameterAddress address = 0;
    float minValue = 0;
    float maxValue = 1;
    ParameterUnit unit = ParameterUnit::generic;
    ParameterFlags flags = kParameterFlag_IsReadable | kParameterFlag_IsWritable;
    std::vector<std::string> valueStrings; // indexed parameters only; may be empty
};

class ParameterTree;

class AudioUnitParameter final {
public:
    const std::string& identifier() const noexcept { return spec_.identifier; }
    const std::string& displayName() const noexcept { return spec_.displayName; }
    ParameterAddress address() const noexcept { return spec_.address; }
    float minValue() const noexcept { return spec_.minValue; }
    float maxValue() const noexcept { return spec_.maxValue; }
    ParameterUnit unit() const noexcept { return spec_.unit; }
    ParameterFlags flags() const noexcept { return spec_.flags; }
    const std::vector<std::string>& valueStrings() const noexcept { return spec_.valueStrings; }

    // The provider's answer; 0 without a provider.
    float value() const;
    // Hands the value to the observer unchanged (no clamping here) before returning.
    void setValue(float value) const;
    // A gesture write: the observer gets the value, then the host's observers the event.
    void setValue(float value, std::uint64_t hostTime, ParameterEventType eventType) const;

private:
    friend class ParameterTree;
    AudioUnitParameter(const ParameterTree& tree, ParameterSpec spec)
        : tree_(tree), spec_(std::move(spec)) {}

    const ParameterTree& tree_;
    ParameterSpec spec_;
};

class ParameterTree final {
public:
    using ValueObserver = std::function<void(const AudioUnitParameter&, float)>;
    using ValueProvider = std::function<float(const AudioUnitParameter&)>;
    using Observer = std::function<void(const ParameterEvent&)>;
    using ObserverToken = std::uint64_t;

    // Children in the given order; addresses must be unique.
    explicit ParameterTree(std::vector<ParameterSpec> specs);
    ParameterTree(const ParameterTree&) = delete;
    ParameterTree& operator=(const ParameterTree&) = delete;

    // Install before the tree is shared with other threads.
    void setImplementorValueObserver(ValueObserver observer) {
        valueObserver_ = std::move(observer);
    }
    void setImplementorValueProvider(ValueProvider provider) {
        valueProvider_ = std::move(provider);
    }

    std::span<const std::unique_ptr<AudioUnitParameter>> allParameters() const noexcept {
        return parameters_;
    }
    // Null when no parameter has the address.
    const AudioUnitParameter* parameter(ParameterAddress address) const noexcept;

    ObserverToken addParameterObserver(Observer observer);
    void removeParameterObserver(ObserverToken token);

private:
    friend class AudioUnitParameter;
    void notify(const ParameterEvent& event) const;

    std::vector<std::unique_ptr<AudioUnitParameter>> parameters_;
    std::vector<const AudioUnitParameter*> byAddress_; // sorted by address
    ValueObserver valueObserver_;
    ValueProvider valueProvider_;
    mutable std::mutex observersLock_;
    std::vector<std::pair<ObserverToken, Observer>> observers_;
    ObserverToken nextToken_ = 1;
};

} // namespace kovix::platform
