#pragma once

#include "Session.h"

#include <vector>

namespace kovix::workflow {

// The session's stem identities in order: what tells a stem change apart from an edit.
inline std::vector<models::Uuid> stemIDs(const models::Session& session) {
    std::vector<models::Uuid> ids;
    ids.reserve(session.stems.size());
    for (const auto& stem : session.stems) ids.push_back(stem.id);
    return ids;
}

} // namespace kovix::workflow
