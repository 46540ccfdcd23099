// Where the running program is, so that what is installed beside it (the
// plug-ins, the image-library module) is found there and nowhere else, and a
// farm job's tasks run the very program that submitted it. The one reader of
// the system's answer.
#pragma once

#include <filesystem>

namespace qz::cli {

// The running program's file, by its full path (empty if the system does not say).
std::filesystem::path programFile();

// The folder holding it (empty if the system does not say).
std::filesystem::path programFolder();

}  // namespace qz::cli
