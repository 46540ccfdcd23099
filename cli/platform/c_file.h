// A C stream for a file named by a path, whatever characters the name holds
// (Windows opens non-ASCII names only through the wide call), closed on scope exit.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

namespace qz::cli {

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using CFile = std::unique_ptr<std::FILE, CloseFile>;

// Null when the file cannot be opened; errno says why.
inline CFile openFile(const std::filesystem::path& file, bool forWriting) {
#ifdef _WIN32
  return CFile(_wfopen(file.c_str(), forWriting ? L"wb" : L"rb"));
#else
  return CFile(std::fopen(file.c_str(), forWriting ? "wb" : "rb"));
#endif
}

}  // namespace qz::cli
