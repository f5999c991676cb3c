// The full-state dictionary a host stores with its project: text keys and typed values
// (numbers, text, bytes, arrays and nested dictionaries).
//
// Plain values that allocate freely; never used on a real-time thread. A reader asks for the
// type it expects and gets null when the value holds another one, so a malformed state from a
// host can be ignored field by field instead of failing as a whole.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kovix::platform {

class StateValue;

using StateNumber = double;
using StateBytes = std::vector<std::uint8_t>;
using StateArray = std::vector<StateValue>;
using StateDictionary = std::map<std::string, StateValue>;

class StateValue {
public:
    StateValue(StateNumber number) : value_(number) {}
    // Whole numbers (and flags) are numbers too; without this, 0 would read as a null text.
    template <std::integral Integer>
    StateValue(Integer number) : value_(static_cast<StateNumber>(number)) {}
    StateValue(std::string text) : value_(std::move(text)) {}
    StateValue(const char* text) : value_(std::string(text)) {}
    StateValue(StateBytes bytes) : value_(std::move(bytes)) {}
    StateValue(StateArray array) : value_(std::move(array)) {}
    StateValue(StateDictionary dictionary) : value_(std::move(dictionary)) {}

    // Null unless the value holds that type.
    const StateNumber* number() const noexcept { return std::get_if<StateNumber>(&value_); }
    const std::string* text() const noexcept { return std::get_if<std::string>(&value_); }
    const StateBytes* bytes() const noexcept { return std::get_if<StateBytes>(&value_); }
    const StateArray* array() const noexcept { return std::get_if<StateArray>(&value_); }
    const StateDictionary* dictionary() const noexcept {
        return std::get_if<StateDictionary>(&value_);
    }

    bool operator==(const StateValue&) const = default;

private:
    std::variant<StateNumber, std::string, StateBytes, StateArray, StateDictionary> value_;
};

} // namespace kovix::platform
