// TIFF, OpenEXR and the other formats of the image library. On Linux they
// come from qzfx_oiio.so, opened the first time a file needs it; the Windows
// build has no image library and refuses them with a one-line error.
#pragma once

#include <filesystem>
#include <string>

#include "cli/image/picture.h"

namespace qz::cli {

// Empty where these formats can be read and written; otherwise why not, as
// one line (no image library in this build, or its module missing).
std::string libraryFormatsMissing();
bool libraryFormatsAvailable();

// Files that are not PNG, alpha straight. Throws CliError naming `file`.
Picture readWithLibrary(const std::filesystem::path& file);

// The samples as the file stores them, and whether its colour is multiplied
// by alpha (OpenEXR) or not. Throws CliError naming `file`.
struct StoredPicture {
  Picture picture;
  bool associated = false;
};
StoredPicture readStoredWithLibrary(const std::filesystem::path& file);

// Writes `picture` to `to` in the format `shownAs`'s ending names; failures are
// reported under `shownAs`. OpenEXR gets associated alpha, the others straight.
void writeWithLibrary(const Picture& picture, const std::filesystem::path& to, const std::filesystem::path& shownAs);

}  // namespace qz::cli
