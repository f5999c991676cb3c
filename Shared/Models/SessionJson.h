// The one JSON form of a session: preset files, project manifests and the plug-in state.
//
// Reading is lenient about absent keys (a missing or null key takes a new session's value)
// and strict about types: a wrong type, a fraction or out-of-range number in an integer field,
// a chain value beyond 32-bit float range, an unknown filter kind or a malformed stem id fails
// the whole read. Unknown keys are ignored. Ranges are judged later by Session::validated().
#pragma once

#include "Session.h"

#include <nlohmann/json_fwd.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace kovix::models {

// Every reading failure, naming where it happened, e.g. "stems[2].eq[0].kind".
class DecodingError : public std::runtime_error {
public:
    DecodingError(std::string path, const std::string& reason);
    // Empty for the document itself.
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

// Writing fails only for a value JSON cannot hold: a non-finite number, or text that is not
// UTF-8.
class EncodingError : public std::runtime_error {
public:
    EncodingError(std::string path, const std::string& reason);
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

// Compact text, keys in field order. Throws EncodingError; nothing is produced then.
std::string encodeSession(const Session& session);
// Throws DecodingError, also for text that is not JSON.
Session decodeSession(std::string_view json);

// The same form as a JSON value, for documents that embed a session. Read the enclosing
// document with parseDocument: integer fields take only integers, and it is parseDocument that
// gives a whole number written as 1.0 or 1e2 its integer form.
nlohmann::ordered_json sessionToJson(const Session& session);
Session sessionFromJson(const nlohmann::json& value);

// Parses JSON text for these readers. A number whose text is whole and fits 64 bits (1.0, 1e2,
// -0.0) becomes an integer; every other fraction or exponent form stays a double. Throws
// DecodingError for text that is not one JSON value, or that holds a NUL byte.
nlohmann::json parseDocument(std::string_view text);

} // namespace kovix::models
