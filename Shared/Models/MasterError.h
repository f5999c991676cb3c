// The system's error kinds, each with its German message.
#pragma once

#include <exception>
#include <string_view>

namespace kovix::models {

class MasterError : public std::exception {
public:
    enum class Kind { invalidPreset, unsupported, silent, allocation, sameFile };

    explicit MasterError(Kind kind) noexcept : kind_(kind) {}

    Kind kind() const noexcept { return kind_; }

    // The German message, which is also what the user sees.
    std::string_view message() const noexcept;
    const char* what() const noexcept override;

    bool operator==(const MasterError& other) const noexcept { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace kovix::models
