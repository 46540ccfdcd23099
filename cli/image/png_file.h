// PNG files through one small library built the same way on every system and
// written with fixed settings, so a picture gives the same bytes on Linux and
// on Windows. Samples pass unchanged: no gamma, no colour profile, straight alpha.
#pragma once

#include <filesystem>
#include <string>

#include "cli/image/picture.h"

namespace qz::cli {

// True when the file starts with the PNG signature.
bool hasPngSignature(const std::filesystem::path& file);

// Grey, grey with alpha, RGB, RGBA and palette files of any bit depth; 16-bit
// files give 16-bit samples, all others 8-bit; transparency chunks become
// alpha, files without alpha come out opaque. Throws CliError naming `file`.
Picture readPng(const std::filesystem::path& file);

// How hard the writer compresses. `Small` is the default: every row gets the
// filter that suits it and zlib works at level 6. `Fast` is for frames that are
// read again soon: one filter for every row and zlib level 1, about twice as
// quicker for files somewhat larger. Either gives the same bytes in every build.
enum class PngWriting { Small, Fast };

// Writes 8- or 16-bit RGBA to `to`; failures are reported under the name
// `shownAs` (the file the user asked for, when `to` is a temporary). Throws CliError.
void writePng(const Picture& picture, const std::filesystem::path& to, const std::filesystem::path& shownAs,
              PngWriting how = PngWriting::Small);

}  // namespace qz::cli
