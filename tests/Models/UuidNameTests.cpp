// The names of temporary items: a new name is told apart as one of the system's own; anything
// else that only looks like one is not, so a clean-up never takes it.

#include "Uuid.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kovix::test {
namespace {

TEST(UuidName, ANewNameIsOneOfOurOwn) {
    const std::string name = models::uuidName("KOVIX-project-", ".koviproject");
    EXPECT_TRUE(models::isUuidName(name, "KOVIX-project-", ".koviproject")) << name;
    EXPECT_NE(name, models::uuidName("KOVIX-project-", ".koviproject"));
}

TEST(UuidName, LookAlikesAreNot) {
    const std::string id = models::Uuid::random().text();
    std::string lower = id;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
        std::string name;
        bool ours;
    };
    const Case cases[] = {
        {".project-" + id + ".koviproject", true},
        {".project-" + lower + ".koviproject", false}, // not the form this system writes
        {".project-" + id + ".koviproject-old", false},
        {".project-" + id, false},
        {"project-" + id + ".koviproject", false},
        {".project-" + id.substr(0, 35) + ".koviproject", false},
        {".project-" + id.substr(0, 8) + "X" + id.substr(9) + ".koviproject", false},
        {".project-" + std::string(36, '-') + ".koviproject", false},
        {".project-" + id + std::string(1, '\0') + ".koviproject", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(models::isUuidName(c.name, ".project-", ".koviproject"), c.ours)
            << testing::PrintToString(c.name);
}

} // namespace
} // namespace kovix::test
