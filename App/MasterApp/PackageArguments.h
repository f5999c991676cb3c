// Project packages named on the command line: plain paths (relative to the working folder) or
// "file://" URIs as a desktop's %U passes them. Paths stay the bytes the file system uses, which
// need not be UTF-8. Only an argument that starts with "file:" or holds "://" is a URI; anything
// else is a path, colons and all ("Live:2024.koviproject"). A URI that names no local path (another
// scheme, another host) cannot be opened and is reported; whether a path really is a package is
// the opening job's question.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kovix::app {

using PackagePaths = std::vector<std::filesystem::path>;

struct LaunchArguments {
    PackagePaths packages;           // absolute and cleaned, in the arguments' order
    std::vector<std::string> remote; // URIs that name nothing on this machine, as given
};

// What the arguments name, made absolute against `workingFolder`. An empty argument, and a
// relative path without a working folder, name nothing and are left out.
LaunchArguments packageArguments(const std::vector<std::string>& arguments,
                                 const std::filesystem::path& workingFolder);

// The launch's German message for a URI it cannot open.
std::string remoteArgumentMessage(const std::string& argument);

// An absolute path without "." and ".." steps and without repeated or trailing slashes.
std::filesystem::path cleanedPath(const std::filesystem::path& absolute);

} // namespace kovix::app
