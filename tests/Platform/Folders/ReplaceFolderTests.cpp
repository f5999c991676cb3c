// Putting a finished package in place of another on every kind of file system: where renameat2
// takes its flags (ext4), and where NOREPLACE or EXCHANGE is refused with EINVAL (NFS, CIFS,
// many FUSE mounts), which the tests inject. Whatever the branch, the destination ends up as
// the new folder or, after a failure, as the old one, and no "-old" folder remains.

#include "DomainError.h"
#include "FixtureFolder.h"
#include "FolderOperations.h"

#include <gtest/gtest.h>

#include <linux/fs.h>

#include <cerrno>
#include <fstream>

namespace kovix::test {
namespace {

// The end of a process killed in the middle of a replace: nothing after it runs.
struct ProcessKilled {};

// A file system that refuses some renameat2 flags with EINVAL and can fail the n-th plain
// rename (counted from 1) with EIO, or kill the process instead of making it; every other call
// goes to the real system.
struct InjectedFileSystem {
    unsigned refusedFlags = 0;
    int failingPlainRename = 0;
    int killingPlainRename = 0;
    int plainRenames = 0;

    platform::RenameCall rename() {
        return [this](const char* from, const char* to, unsigned flags) {
            if ((flags & refusedFlags) != 0) {
                errno = EINVAL;
                return -1;
            }
            if (flags == 0) ++plainRenames;
            if (flags == 0 && plainRenames == failingPlainRename) {
                errno = EIO;
                return -1;
            }
            if (flags == 0 && plainRenames == killingPlainRename) throw ProcessKilled{};
            return platform::systemRename(from, to, flags);
        };
    }
};

// The name the caller gives an old package it moves aside, and how it knows it again.
constexpr const char* asideName = ".Song.koviproject-old-1";
const platform::LeftAside leftAside{[](std::string_view name) { return name == asideName; },
                                    "Project.json"};

void makePackage(const std::filesystem::path& folder, const std::string& content) {
    std::filesystem::create_directories(folder / "Audio");
    std::ofstream(folder / "Project.json") << content;
    std::ofstream(folder / "Audio" / (content + ".wav")) << content;
}

std::string contentOf(const std::filesystem::path& folder) {
    std::ifstream in(folder / "Project.json");
    std::string text;
    in >> text;
    return text;
}

struct ReplaceCase {
    const char* name;
    unsigned refusedFlags;
    bool destinationExists;
    int failingPlainRename;
    const char* destinationAfter; // "new", or "old" after a failure
};

void PrintTo(const ReplaceCase& c, std::ostream* out) {
    *out << c.name;
}

class ReplaceFolder : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceFolder, DestinationIsTheNewFolderOrStaysTheOldOne) {
    const ReplaceCase& c = GetParam();
    FixtureFolder folder;
    const auto work = folder / ".project-work";
    const auto destination = folder / "Song.koviproject";
    makePackage(work, "new");
    if (c.destinationExists) makePackage(destination, "old");
    InjectedFileSystem fileSystem{c.refusedFlags, c.failingPlainRename};

    const bool fails = std::string(c.destinationAfter) == "old";
    try {
        // Chosen with a trailing "/", which names the same folder.
        platform::replaceFolder(work, destination / "", folder / asideName, fileSystem.rename());
        EXPECT_FALSE(fails) << "the injected failure was not reported";
    } catch (const platform::DomainError& error) {
        EXPECT_TRUE(fails) << error.what();
        EXPECT_EQ(error.code(), EIO) << error.what();
        EXPECT_EQ(std::string(error.what()),
                  "Der Ordner „Song.koviproject“ konnte nicht ersetzt werden. Ein "
                  "Ein-/Ausgabefehler ist aufgetreten.");
        EXPECT_EQ(contentOf(work), "new") << "the new folder stays where it was written";
    }
    EXPECT_EQ(contentOf(destination), c.destinationAfter);
    EXPECT_TRUE(std::filesystem::exists(destination / "Audio" /
                                        (std::string(c.destinationAfter) + ".wav")));
    // After an exchange the old package waits at the work path for its removal; nothing else.
    for (const auto& name : folder.entries())
        EXPECT_TRUE(name == "Song.koviproject" || name == ".project-work") << name;
}

constexpr unsigned noReplace = RENAME_NOREPLACE;
constexpr unsigned exchange = RENAME_EXCHANGE;

INSTANTIATE_TEST_SUITE_P(
    FileSystems, ReplaceFolder,
    testing::Values(ReplaceCase{"AllFlagsNewName", 0, false, 0, "new"},
                    ReplaceCase{"AllFlagsExchange", 0, true, 0, "new"},
                    ReplaceCase{"NoExchangeMovesAside", exchange, true, 0, "new"},
                    ReplaceCase{"NoExchangeMoveInFailsRestores", exchange, true, 2, "old"},
                    ReplaceCase{"NoFlagsNewName", noReplace | exchange, false, 0, "new"},
                    ReplaceCase{"NoFlagsMovesAside", noReplace | exchange, true, 0, "new"},
                    ReplaceCase{"NoFlagsMoveAsideFails", noReplace | exchange, true, 1, "old"},
                    ReplaceCase{"NoFlagsMoveInFailsRestores", noReplace | exchange, true, 2, "old"},
                    ReplaceCase{"NoNoReplaceExchanges", noReplace, true, 0, "new"}),
    [](const auto& info) { return std::string(info.param.name); });

// Killed after the old package was moved aside, before the new one moved in, a replace leaves
// nothing under the package's name: finishing it puts the old package back. Killed after the new
// one moved in, before the old one was removed, finishing it removes the old one. With nothing
// left aside, finishing changes nothing.
TEST(FinishInterruptedReplace, PutsTheOldFolderBackOrRemovesIt) {
    constexpr unsigned noFlags = RENAME_NOREPLACE | RENAME_EXCHANGE;
    for (const bool newFolderWentIn : {false, true}) {
        SCOPED_TRACE(newFolderWentIn ? "killed before the removal" : "killed before moving in");
        FixtureFolder folder;
        const auto work = folder / ".project-work";
        const auto destination = folder / "Song.koviproject";
        makePackage(work, "new");
        makePackage(destination, "old");
        InjectedFileSystem fileSystem{.refusedFlags = noFlags, .killingPlainRename = 2};
        EXPECT_THROW(
            platform::replaceFolder(work, destination, folder / asideName, fileSystem.rename()),
            ProcessKilled);
        ASSERT_FALSE(std::filesystem::exists(destination));
        if (newFolderWentIn) std::filesystem::rename(work, destination);

        platform::finishInterruptedReplace(destination / "",
                                           leftAside); // as chosen, with a trailing "/"
        EXPECT_EQ(contentOf(destination), newFolderWentIn ? "new" : "old");
        const std::vector<std::string> left =
            newFolderWentIn ? std::vector<std::string>{"Song.koviproject"}
                            : std::vector<std::string>{".project-work", "Song.koviproject"};
        EXPECT_EQ(folder.entries(), left);
        platform::finishInterruptedReplace(destination, leftAside);
        EXPECT_EQ(contentOf(destination), newFolderWentIn ? "new" : "old");
    }
}

// Only a real folder of this user that the caller's name and marker identify counts as left
// aside, and only where the folder being finished is missing or is such a folder itself:
// whatever else lies beside it (a folder named alike without the marker, a link, a folder beside
// one that is no package) is neither removed nor moved.
TEST(FinishInterruptedReplace, TouchesNothingItCannotKnowAsItsOwn) {
    struct Case {
        const char* name;
        bool destinationIsPackage; // else a plain folder of the user's, or missing
        bool destinationExists;
        const char* aside; // "plain" folder, "marked" folder, "link" to a marked folder
        const char* namedAs = asideName;
    };
    const Case cases[] = {
        {"user's folder under the plain old name beside a package", true, true, "marked",
         ".Song.koviproject-old"},
        {"user's folder under the plain old name beside a missing package", false, false, "marked",
         ".Song.koviproject-old"},
        {"plain folder beside a package", true, true, "plain"},
        {"plain folder beside a missing package", false, false, "plain"},
        {"link beside a package", true, true, "link"},
        {"link beside a missing package", false, false, "link"},
        {"marked folder beside a folder that is no package", false, true, "marked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureFolder folder;
        const auto destination = folder / "Song.koviproject";
        if (c.destinationIsPackage)
            makePackage(destination, "new");
        else if (c.destinationExists)
            std::filesystem::create_directories(destination / "2019");
        const auto aside = folder / c.namedAs;
        const std::string kind = c.aside;
        if (kind == "link") {
            makePackage(folder / "elsewhere", "old");
            std::filesystem::create_directory_symlink(folder / "elsewhere", aside);
        } else if (kind == "marked") {
            makePackage(aside, "old");
        } else {
            std::filesystem::create_directories(aside / "2019");
            std::ofstream(aside / "2019" / "take1.wav") << "take";
        }
        const auto before = folder.entries();

        platform::finishInterruptedReplace(destination, leftAside);
        EXPECT_EQ(folder.entries(), before);
        EXPECT_EQ(std::filesystem::exists(aside / "2019" / "take1.wav"), kind == "plain");
        EXPECT_EQ(std::filesystem::exists(aside / "Project.json"), kind != "plain");
    }
}

} // namespace
} // namespace kovix::test
