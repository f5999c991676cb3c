// Saved state, host gestures and the document exchange with the workflow model.
#include "MasterAudioUnit.h"

#include "AutomationMap.h"
#include "EngineSlot.h"
#include "HostClock.h"
#include "MasterError.h"
#include "SessionJson.h"

#include <cmath>
#include <limits>

namespace kovix::audiounit {

using namespace platform;

namespace {

constexpr const char* parametersKey = "KMParameters";
constexpr const char* sessionKey = "KMSession";
constexpr auto gestureRelease = std::chrono::milliseconds(300);

std::optional<StateBytes> encoded(const models::Session& session) {
    try {
        const std::string json = models::encodeSession(session);
        return StateBytes(json.begin(), json.end());
    } catch (const models::EncodingError&) {
        return std::nullopt;
    }
}

std::optional<models::Session> decoded(const StateBytes& bytes) {
    try {
        return models::decodeSession(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const models::DecodingError&) {
        return std::nullopt;
    }
}

// As a 32-bit float; a finite number beyond float range becomes infinite (and so, for a chain
// value, its default) instead of an undefined conversion.
float asFloat(double number) noexcept {
    if (std::isfinite(number) && std::abs(number) > std::numeric_limits<float>::max())
        return number < 0 ? -std::numeric_limits<float>::infinity()
                          : std::numeric_limits<float>::infinity();
    return static_cast<float>(number);
}

// Exactly nine numbers, or nothing.
std::optional<std::array<float, models::Settings::count>> chainNumbers(const StateValue& value) {
    const StateArray* array = value.array();
    if (array == nullptr || array->size() != models::Settings::count) return std::nullopt;
    std::array<float, models::Settings::count> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const StateNumber* number = (*array)[i].number();
        if (number == nullptr) return std::nullopt;
        numbers[i] = asFloat(*number);
    }
    return numbers;
}

} // namespace

// ---- Document exchange

std::optional<models::Session> MasterAudioUnit::sessionSnapshot() const {
    std::lock_guard lock(documentLock_);
    return sessionSnapshot_;
}

void MasterAudioUnit::setSessionSnapshot(std::optional<models::Session> session) {
    std::lock_guard lock(documentLock_);
    sessionSnapshot_ = std::move(session);
}

std::optional<StateBytes> MasterAudioUnit::metadata() const {
    std::lock_guard lock(documentLock_);
    return metadata_;
}

models::Session MasterAudioUnit::readSession(const models::Session& session) const {
    models::Session copy = session;
    dsp_->read([&](const models::DSPBox& box) {
        models::readAutomation(copy, [kernel = box.handle()](std::uint32_t address) {
            return KMAutomationGet(kernel, address);
        });
    });
    return copy;
}

// ---- Saved state

std::optional<StateDictionary> MasterAudioUnit::fullState() const {
    StateDictionary state = AudioUnitBase::fullState().value_or(StateDictionary{});

    StateArray chain;
    dsp_->read([&](const models::DSPBox& box) {
        for (std::uint32_t i = 0; i < KMChainValueCount; ++i)
            chain.emplace_back(static_cast<StateNumber>(KMGet(box.handle(), i)));
    });
    state.insert_or_assign(parametersKey, std::move(chain));

    std::optional<models::Session> document;
    std::optional<StateBytes> restored;
    {
        std::lock_guard lock(documentLock_);
        document = sessionSnapshot_;
        if (!document) restored = metadata_;
    }
    if (!document && restored) document = decoded(*restored); // decoded only, not validated
    // Host automation since the last edit belongs to the saved document.
    const models::Session saved = readSession(document.value_or(models::Session()));
    if (auto bytes = encoded(saved))
        state.insert_or_assign(sessionKey, std::move(*bytes));
    else
        state.erase(sessionKey);
    return state;
}

void MasterAudioUnit::setFullState(const std::optional<StateDictionary>& state) {
    AudioUnitBase::setFullState(state);
    if (!state) return;

    // The session part applies only when it decodes and validates.
    const auto sessionEntry = state->find(sessionKey);
    if (sessionEntry != state->end() && sessionEntry->second.bytes() != nullptr) {
        if (const auto document = decoded(*sessionEntry->second.bytes())) {
            std::optional<models::Session> valid;
            try {
                valid = document->validated();
            } catch (const models::MasterError&) {
            }
            if (valid) {
                setSessionSnapshot(*valid);
                applyToTree(*valid);
                auto json = encoded(*valid);
                std::lock_guard lock(documentLock_);
                metadata_ = std::move(json);
            }
        }
    }

    // The chain part, after the session part so that its values win.
    const auto parametersEntry = state->find(parametersKey);
    if (parametersEntry == state->end()) return;
    const auto numbers = chainNumbers(parametersEntry->second);
    if (!numbers) return;
    if (sessionEntry == state->end()) {
        // An older state that held only the nine values: role, attack and release as new.
        for (const auto& [address, value] :
             {std::pair{KMAddressRole, 0.0f}, std::pair{KMAddressAttack, 10.0f},
              std::pair{KMAddressRelease, 100.0f}})
            if (const AudioUnitParameter* parameter = tree_->parameter(address))
                parameter->setValue(value);
    }
    const auto chain = models::Settings::fromValues(*numbers).values();
    for (std::uint32_t i = 0; i < chain.size(); ++i)
        if (const AudioUnitParameter* parameter = tree_->parameter(i))
            parameter->setValue(chain[i]);
}

// ---- Gestures

float MasterAudioUnit::storedValue(std::uint64_t address) const {
    return dsp_->read([address](const models::DSPBox& box) {
        return KMAutomationGet(box.handle(), static_cast<std::uint32_t>(address));
    });
}

void MasterAudioUnit::sendGesture(const AudioUnitParameter& parameter, float value,
                                  ParameterEventType type) {
    parameter.setValue(value, hostTime(), type);
}

void MasterAudioUnit::publish(const models::Session& current, const models::Session& previous) {
    const models::AutomationValues now = models::automationValues(current);
    const models::AutomationValues before = models::automationValues(previous);
    // The address list is ascending, so hosts see a stable order of events.
    for (const std::uint32_t address : models::AutomationValues::addresses()) {
        const float value = now.at(address);
        if (before.at(address) == value) continue;
        const AudioUnitParameter* parameter = tree_->parameter(address);
        if (parameter == nullptr) continue;
        if (touched_.insert(address).second) {
            sendGesture(*parameter, storedValue(address), ParameterEventType::touch);
        }
        sendGesture(*parameter, value, ParameterEventType::value);
    }
    // Re-armed on every call, changes or not: the release follows the last publish. The unit
    // cancels the work when it is destroyed, so the work never meets a dead unit.
    if (releaseWork_) releaseWork_->cancel();
    releaseWork_ = mainThread_->schedule(gestureRelease, [this] { finishGestures(); });
}

void MasterAudioUnit::finishGestures() {
    if (releaseWork_) releaseWork_->cancel();
    releaseWork_.reset();
    for (const std::uint64_t address : touched_) {
        const AudioUnitParameter* parameter = tree_->parameter(address);
        if (parameter == nullptr) continue;
        sendGesture(*parameter, storedValue(address), ParameterEventType::release);
    }
    touched_.clear();
}

} // namespace kovix::audiounit
