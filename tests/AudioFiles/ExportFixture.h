// A test folder for exports: the song, the destination folder and a private temporary folder
// ($TMPDIR for the test), so a test can see that no work folder or hidden file stays behind.
#pragma once

#include "AudioFiles.h"
#include "FixtureFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kovix::test {

class ExportTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TMPDIR")) savedTmpdir_ = old;
        std::filesystem::create_directory(temporary());
        std::filesystem::create_directory(destinationFolder());
        setenv("TMPDIR", temporary().c_str(), 1);
    }
    void TearDown() override {
        if (savedTmpdir_)
            setenv("TMPDIR", savedTmpdir_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    std::filesystem::path temporary() const { return folder / "tmp"; }
    std::filesystem::path destinationFolder() const { return folder / "out"; }

    // Everything an export may leave: the destination folder's and the temporary folder's entries.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& f : {destinationFolder(), temporary()})
            for (const auto& entry : std::filesystem::directory_iterator(f))
                names.push_back(entry.path().lexically_relative(folder.path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    FixtureFolder folder;

private:
    std::optional<std::string> savedTmpdir_;
};

} // namespace kovix::test
