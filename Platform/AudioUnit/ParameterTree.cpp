/*
 * Sends parameter reads and writes to the tree's provider and observer callbacks, and keeps a
 * second, address-sorted pointer list for lookup by binary search. Each parameter holds a
 * reference back to its tree, which owns it; copying and moving the tree are deleted, so that
 * reference stays valid. A gesture write reaches the value observer first and then the host
 * observers under the observer lock.
 */
#include "ParameterTree.h"

#include <algorithm>
#include <stdexcept>

namespace kovix::platform {

float AudioUnitParameter::value() const {
    return tree_.valueProvider_ ? tree_.valueProvider_(*this) : 0.0f;
}

void AudioUnitParameter::setValue(float value) const {
    if (tree_.valueObserver_) tree_.valueObserver_(*this, value);
}

void AudioUnitParameter::setValue(float value, std::uint64_t hostTime,
                                  ParameterEventType eventType) const {
    setValue(value);
    tree_.notify({address(), value, eventType, hostTime});
}

ParameterTree::ParameterTree(std::vector<ParameterSpec> specs) {
    parameters_.reserve(specs.size());
    for (auto& spec : specs)
        parameters_.push_back(
            std::unique_ptr<AudioUnitParameter>(new AudioUnitParameter(*this, std::move(spec))));
    for (const auto& p : parameters_) byAddress_.push_back(p.get());
    const auto byAddress = [](const AudioUnitParameter* a, const AudioUnitParameter* b) {
        return a->address() < b->address();
    };
    // Sorting puts equal addresses side by side, so one adjacent scan finds any duplicate:
    // addresses 3, 1, 3 sort to 1, 3, 3 and throw.
    std::sort(byAddress_.begin(), byAddress_.end(), byAddress);
    if (std::adjacent_find(byAddress_.begin(), byAddress_.end(), [](auto* a, auto* b) {
            return a->address() == b->address();
        }) != byAddress_.end())
        throw std::invalid_argument("two parameters share an address");
}

const AudioUnitParameter* ParameterTree::parameter(ParameterAddress address) const noexcept {
    const auto found = std::lower_bound(
        byAddress_.begin(), byAddress_.end(), address,
        [](const AudioUnitParameter* p, ParameterAddress a) { return p->address() < a; });
    // lower_bound lands on the first address not below the key, which matches only if equal:
    // looking for 2 among 1, 3 lands on 3 and returns null.
    return found != byAddress_.end() && (*found)->address() == address ? *found : nullptr;
}

ParameterTree::ObserverToken ParameterTree::addParameterObserver(Observer observer) {
    std::lock_guard lock(observersLock_);
    observers_.emplace_back(nextToken_, std::move(observer));
    // Tokens count up from 1, so a removed token is not handed out again.
    return nextToken_++;
}

void ParameterTree::removeParameterObserver(ObserverToken token) {
    std::lock_guard lock(observersLock_);
    // An unknown or already removed token removes nothing.
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void ParameterTree::notify(const ParameterEvent& event) const {
    std::lock_guard lock(observersLock_);
    // The lock is held while observers run, so an observer that adds or removes observers would
    // deadlock on this non-recursive mutex.
    for (const auto& [token, observer] : observers_) observer(event);
}

} // namespace kovix::platform
