// The build without the image library: PNG is all it reads and writes.
#include "cli/error.h"
#include "cli/image/oiio_file.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {

std::string libraryFormatsMissing() { return "TIFF and OpenEXR are not available in the Windows build"; }

// Has to agree with libraryFormatsMissing(), whose text is non-empty in this build: an empty text
// is how callers learn that the formats can be used.
bool libraryFormatsAvailable() { return false; }

StoredPicture readStoredWithLibrary(const std::filesystem::path& file) {
  throw CliError("cannot read " + utf8Of(file) + ": not a PNG file (TIFF and OpenEXR are not available in the Windows build)");
}

// The call throws before there is a picture to take, so no alpha conversion is needed here.
Picture readWithLibrary(const std::filesystem::path& file) { return readStoredWithLibrary(file).picture; }

void writeWithLibrary(const Picture&, const std::filesystem::path&, const std::filesystem::path& shownAs) {
  throw CliError("cannot write " + utf8Of(shownAs) + ": " + libraryFormatsMissing());
}

}  // namespace qz::cli
