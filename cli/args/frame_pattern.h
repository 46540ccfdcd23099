// File names that stand for a numbered sequence of frames ("shot.####.png",
// "shot.%04d.png") and the frame lists users give ("1-240", "1-240x2",
// "1,5,10-20"). Pure text work: nothing here touches the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::cli {

// Frame numbers run from 0 to this; nine digits keep every name and sum in an int.
inline constexpr int kLastFrame = 999'999'999;
// The most frames one list may name: more than any shot has (a two-hour film
// is 172,800 frames at 24 a second), and few enough that listing them and
// looking for their files stays quick.
inline constexpr long long kMostFrames = 1'000'000;

// Only the file name part may hold the frame number; folders are taken literally.
struct FramePattern {
  std::string folder;          // up to and including the last '/' (or '\\'), or empty
  std::string prefix, suffix;  // the file name around the number, '%%' already read as '%'
  int width = 0;               // zero-padded to at least this many digits; 0: as few as needed
  bool sequence = false;       // false: a single file, `prefix` is its whole name

  // The file of `frame` (a single file's name whatever the frame).
  std::string path(int frame) const;
  // The frame a file name (without folder) stands for, if it matches: the same
  // text around the number, the number written as path() would write it.
  std::optional<int> frameOf(std::string_view fileName) const;
};

// `####` (the count gives the width), `%d` or `%0Nd` (N from 1 to 16); `%%`
// is a literal '%' in a name with `%d`. A name with neither is a single file.
// Throws CliError for two numbers in one name, both notations, or a '%'
// followed by anything else.
FramePattern parseFramePattern(std::string_view text);

// Comma-separated items, each a frame `N`, a range `A-B` or `A-BxSTEP`
// (every STEP-th frame from A up to B), spaces allowed around items.
// Sorted, each frame once. Throws CliError for anything else, a range that
// runs backwards, a step below 1, a frame beyond kLastFrame, or more than
// kMostFrames frames in all (counted before any is stored).
std::vector<int> parseFrameList(std::string_view text);

}  // namespace qz::cli
