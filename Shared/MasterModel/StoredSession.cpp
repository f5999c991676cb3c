/*
 * Reads the host-restored state bytes as session JSON text, then validates the result. Decoding
 * and validation errors both come back as nothing.
 */
#include "StoredSession.h"

#include "MasterError.h"
#include "SessionJson.h"

#include <string_view>

namespace kovix::workflow {

std::optional<models::Session> storedSession(const platform::StateBytes& bytes) {
    try {
        return models::decodeSession(
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
            .validated();
    } catch (const models::DecodingError&) {
    } catch (const models::MasterError&) {
    }
    return std::nullopt;
}

} // namespace kovix::workflow
