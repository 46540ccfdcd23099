// qzfx speaks UTF-8 on every system: arguments, file names and console text.
// Windows hands a program its command line in the ANSI code page and converts
// narrow file names the same way, so names and keys outside it (許容値) would
// be lost; these helpers take the wide forms instead.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qz::cli {

// Replaces argc/argv with the command line as UTF-8 (Windows); elsewhere they
// already are and stay as given. The strings live until the program ends.
void useUtf8Arguments(int& argc, char**& argv);

// A path from UTF-8 text, and the text of a path as UTF-8.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Of(const std::filesystem::path& path);

// The file name's ending as UTF-8 in ASCII lower case (".png" for "A.PNG"),
// by which the image formats are told apart.
std::string fileEnding(const std::filesystem::path& path);

}  // namespace qz::cli
