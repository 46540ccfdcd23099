// Reading and writing image files with their pixels unchanged: no colour
// management, no gamma, straight alpha in memory. PNG everywhere, through a
// writer that gives the same bytes on every build; TIFF, OpenEXR and whatever
// else the image library reads where the build has that library (Linux, as a
// module loaded when a file needs it).
#pragma once

#include <filesystem>

#include "cli/image/atomic_output.h"
#include "cli/image/picture.h"
#include "cli/image/png_file.h"

namespace qz::cli {

// PNG is recognised by its signature, whatever the name. One or two channels
// are grey (and alpha); files without alpha come out opaque; associated alpha
// (OpenEXR, some TIFF) is divided out. Throws CliError.
Picture readPicture(const std::filesystem::path& file);

// The sample type an output file gets for a render depth: the render's own
// where the format holds it; PNG holds no floats, so 32-bit renders become
// 16-bit PNG; OpenEXR always holds floats. Throws CliError for a file ending
// that names no format qzfx writes (.png, .tif, .tiff, .exr; only .png in a
// build without the image library).
FileDepth outputDepthFor(const std::filesystem::path& file, host::PixelDepth render);

// Writes through a temporary file, so an existing file is never left half
// written; OpenEXR gets associated alpha, the others straight. Throws CliError.
// `png` says how PNG files are compressed; other formats ignore it.
void writePicture(const Picture& picture, const std::filesystem::path& file, PngWriting png = PngWriting::Small);

// The same into `target`'s temporary file, named and formatted as its target,
// leaving the commit to the caller (who may still decide to drop the file).
void writePicture(const Picture& picture, const AtomicOutput& target, PngWriting png = PngWriting::Small);

}  // namespace qz::cli
