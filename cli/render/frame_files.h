// The files a render reads and writes: one pair for single files, one per
// frame for frame patterns.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz::cli {

struct FrameFiles {
  int frame = 0;
  std::filesystem::path input, output;
  std::string label;  // how messages name it: "frame 7 (in.0007.png)", or the input file
};

// Single files (no --frames), or both patterns: the frames of `frames`, each
// of which must exist, else every frame on disk, in frame order. Throws
// CliError before anything is rendered: a frame missing from the list (named;
// after 256 missing frames the rest of the list is not looked for),
// no frame found, --frames with single files, one pattern without the other,
// an output folder that does not exist or cannot be written.
std::vector<FrameFiles> frameFiles(const std::string& input, const std::string& output,
                                   const std::optional<std::string>& frames);

// Removes the frames whose output file exists and returns how many. Outputs
// only ever appear whole, so one that exists is finished.
int leaveOutExisting(std::vector<FrameFiles>& files);

}  // namespace qz::cli
