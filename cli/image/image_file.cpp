/*
 * Chooses between the PNG code and the image library for each picture read or written. Reading
 * goes by the file's content, writing by its name's ending. A write passes through an atomic
 * output: the pixels go to its temporary path, while the target's name decides the format and
 * appears in errors thrown here.
 */
#include "cli/image/image_file.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "cli/error.h"
#include "cli/image/atomic_output.h"
#include "cli/image/oiio_file.h"
#include "cli/image/png_file.h"
#include "cli/platform/c_file.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {

namespace fs = std::filesystem;

namespace {

bool isLibraryFormat(const std::string& ext) { return ext == ".tif" || ext == ".tiff" || ext == ".exr"; }

}  // namespace

Picture readPicture(const fs::path& file) {
  const std::string name = utf8Of(file);
  std::error_code ec;
  if (!fs::exists(file, ec)) throw CliError("cannot read " + name + ": no such file");
  if (fs::is_directory(file, ec)) throw CliError("cannot read " + name + ": it is a folder");
  // Opened once just to report the system's reason, such as a denied permission, before the format
  // is looked at.
  if (!openFile(file, false)) throw CliError("cannot read " + name + ": " + std::generic_category().message(errno));
  // By content: a PNG is a PNG whatever its name ends in.
  return hasPngSignature(file) ? readPng(file) : readWithLibrary(file);
}

// A float render becomes 16-bit in .png and stays float in .tif; an 8-bit render stays 8-bit in
// both but becomes float in .exr.
FileDepth outputDepthFor(const fs::path& file, host::PixelDepth render) {
  const std::string ext = fileEnding(file);
  const FileDepth own = render == host::PixelDepth::U8    ? FileDepth::U8
                        : render == host::PixelDepth::U16 ? FileDepth::U16
                                                          : FileDepth::Float;
  if (ext == ".png") return own == FileDepth::Float ? FileDepth::U16 : own;
  if (isLibraryFormat(ext)) {
    // Asked before a depth is returned, so a build without the library refuses these endings here.
    if (const std::string missing = libraryFormatsMissing(); !missing.empty())
      throw CliError("cannot write " + utf8Of(file) + ": " + missing);
  }
  if (ext == ".tif" || ext == ".tiff") return own;
  if (ext == ".exr") return FileDepth::Float;
  throw CliError("cannot write " + utf8Of(file) + ": qzfx writes .png, .tif, .tiff and .exr files");
}

void writePicture(const Picture& picture, const AtomicOutput& target, PngWriting png) {
  const fs::path& file = target.target();
  const std::string ext = fileEnding(file);
  if (ext == ".png" && picture.depth == FileDepth::Float)
    throw CliError("cannot write " + utf8Of(file) + ": PNG holds no floating-point samples");
  // Called for its exception alone: an ending that is neither PNG nor a library format reaches the
  // final throw there, and the depth passed plays no part.
  if (ext != ".png" && !isLibraryFormat(ext)) outputDepthFor(file, host::PixelDepth::U8);  // throws the usual message
  if (ext == ".png") writePng(picture, target.temporary(), file, png);
  else writeWithLibrary(picture, target.temporary(), file);
}

void writePicture(const Picture& picture, const fs::path& file, PngWriting png) {
  // Declared before the writer, so the file is closed before it is cleaned up.
  AtomicOutput target(file);
  // If this throws, the commit is skipped: an existing file stays as it was and the temporary is
  // removed.
  writePicture(picture, target, png);
  target.commit();
}

}  // namespace qz::cli
