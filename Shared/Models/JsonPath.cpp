/*
 * Collects the nodes from this one up to the root, which adds nothing, then renders them
 * root-first: keys joined by dots, indexes in brackets, so stems, 2, eq gives stems[2].eq.
 */
#include "JsonPath.h"

#include <vector>

namespace kovix::models {

std::string JsonPath::text() const {
    std::vector<const JsonPath*> chain;
    for (const JsonPath* node = this; node->parent_ != nullptr; node = node->parent_)
        chain.push_back(node);
    std::string result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const JsonPath& node = **it;
        if (node.isIndex_) {
            result += '[' + std::to_string(node.index_) + ']';
        } else {
            if (!result.empty()) result += '.';
            result += node.key_;
        }
    }
    return result;
}

} // namespace kovix::models
