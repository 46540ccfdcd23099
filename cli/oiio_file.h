// TIFF, OpenEXR and the other formats of the image library, where the build
// has it (Linux); the Windows build refuses them with a one-line error.
#pragma once

#include <filesystem>

#include "cli/picture.h"

namespace qz::cli {

// False where the image library is not built in.
bool libraryFormatsAvailable();

// Files that are not PNG. Throws CliError naming `file`.
Picture readWithLibrary(const std::filesystem::path& file);

// Writes `picture` to `to` in the format `shownAs`'s ending names; failures are
// reported under `shownAs`. OpenEXR gets associated alpha, the others straight.
void writeWithLibrary(const Picture& picture, const std::filesystem::path& to, const std::filesystem::path& shownAs);

}  // namespace qz::cli
