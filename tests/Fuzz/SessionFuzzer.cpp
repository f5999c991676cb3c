// Fuzzes the session decoder and validator with arbitrary bytes. Every accepted document must
// write again, and what was written must read back to an equal session and the same text; a
// valid session must survive validation again and the automation map unchanged.
#include "AutomationMap.h"
#include "MasterError.h"
#include "SessionJson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using namespace kovix::models;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "session invariant broken: %s\n", what);
        std::abort();
    }
}

void requireRoundTrip(const Session& session) {
    std::string text;
    try {
        text = encodeSession(session);
    } catch (const EncodingError&) {
        require(false, "a decoded session cannot be written"); // JSON holds no non-finite number
    }
    Session again;
    try {
        again = decodeSession(text);
    } catch (const DecodingError&) {
        require(false, "written text does not read back");
    }
    require(again == session, "written text reads back as another session");
    require(encodeSession(again) == text, "writing is not stable");
}

void requireStableAutomation(const Session& valid) {
    const AutomationValues table = automationValues(valid);
    Session rebuilt = valid;
    readAutomation(rebuilt, [&table](std::uint32_t address) { return table.at(address); });
    require(automationValues(rebuilt) == table, "automation map does not read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Session session;
    try {
        session = decodeSession(text);
    } catch (const DecodingError&) {
        return 0;
    }
    requireRoundTrip(session);
    try {
        const Session valid = session.validated();
        require(valid.validated() == valid, "validation is not idempotent");
        requireRoundTrip(valid);
        requireStableAutomation(valid);
    } catch (const MasterError& error) {
        require(error.kind() == MasterError::Kind::invalidPreset, "validation failed oddly");
    }
    return 0;
}
