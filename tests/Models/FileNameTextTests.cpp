// File names as session text: UTF-8 names pass unchanged, every byte of a malformed sequence
// becomes U+FFFD, and the result is always text that JSON can hold.

#include "FileNameText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kovix::test {
namespace {

TEST(FileNameText, DecodesTheLastComponentAsUtf8) {
    struct Case {
        std::string path, text;
    };
    const Case cases[] = {
        {"/music/Lied.wav", "Lied.wav"},
        {"/music/Lïed – 𝄞.wav", "Lïed – 𝄞.wav"},
        {"/m\xe4/Lied_\xe4.wav", "Lied_\uFFFD.wav"},      // Latin-1 ä; the folder is not read
        {"Lied_\xc3.wav", "Lied_\uFFFD.wav"},             // a sequence cut short
        {"a\xed\xa0\x80.wav", "a\uFFFD\uFFFD\uFFFD.wav"}, // an encoded surrogate
        {"a\xc0\xaf.wav", "a\uFFFD\uFFFD.wav"},           // an overlong "/"
        {"\xff\xfe", "\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        const std::string text = models::fileNameText(c.path);
        EXPECT_EQ(text, c.text) << testing::PrintToString(c.path);
        EXPECT_NO_THROW(nlohmann::json(text).dump()) << testing::PrintToString(c.path);
    }
}

} // namespace
} // namespace kovix::test
