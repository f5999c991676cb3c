// Project packages named on the command line: plain paths (relative to the working folder) or
// "file://" URIs as a desktop's %U passes them. Paths stay the bytes the file system uses, which
// need not be UTF-8. Other schemes, and file URIs of another host, name nothing this program can
// open and are left out; whether a path really is a package is the opening job's question.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kovix::app {

using PackagePaths = std::vector<std::filesystem::path>;

// The absolute paths the arguments name, in their order, made absolute against `workingFolder`
// and cleaned. An argument naming no absolute path (a relative one without a working folder, a
// URI whose path holds a NUL) is left out.
PackagePaths packageArguments(const std::vector<std::string>& arguments,
                              const std::filesystem::path& workingFolder);

// An absolute path without "." and ".." steps and without repeated or trailing slashes.
std::filesystem::path cleanedPath(const std::filesystem::path& absolute);

} // namespace kovix::app
