/*
 * Turns the INPUT and OUTPUT arguments into the list of file pairs a render works through, and
 * refuses bad combinations by throwing CliError. frameFiles parses both patterns, takes the frame
 * numbers from --frames or from a folder scan, tries the output place once and then builds the
 * pairs. leaveOutExisting can afterwards thin that list.
 */
#include "cli/render/frame_files.h"

#include <algorithm>

#include "cli/args/frame_pattern.h"
#include "cli/error.h"
#include "cli/image/atomic_output.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {

namespace fs = std::filesystem;

namespace {

// A pattern without a folder means the current one; an empty path could not be scanned.
fs::path folderOf(const FramePattern& p) { return pathFromUtf8(p.folder.empty() ? "." : p.folder); }

// Every output of a render goes to one folder (a pattern's number is in the
// file name only), so one file made there and removed again tells for all.
void requireFolder(const fs::path& file) {
  const fs::path folder = file.parent_path();
  std::error_code ec;
  // A bare file name has no parent path and lands in the current folder, so there is no folder to
  // look for.
  if (!folder.empty() && !fs::is_directory(folder, ec))
    throw CliError("cannot write " + utf8Of(file) + ": the folder " + utf8Of(folder) + " does not exist");
  if (fs::is_directory(file, ec)) throw CliError("cannot write " + utf8Of(file) + ": it is a folder");
  AtomicOutput::checkWritable(file);
}

std::vector<int> framesOnDisk(const FramePattern& p, const std::string& pattern) {
  std::vector<int> frames;
  std::error_code ec;
  const fs::path folder = folderOf(p);
  fs::directory_iterator it(folder, ec), end;
  if (ec) throw CliError("cannot read the folder " + utf8Of(folder) + " of " + pattern + ": " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) throw CliError("cannot read the folder " + utf8Of(folder) + " of " + pattern + ": " + ec.message());
    // Kept apart from the scan's own error code: an entry whose type cannot be read is passed over
    // and does not end the scan.
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    if (const auto frame = p.frameOf(utf8Of(it->path().filename()))) frames.push_back(*frame);
  }
  // A folder scan yields names in no fixed order.
  std::sort(frames.begin(), frames.end());
  if (frames.empty()) throw CliError("no frames match " + pattern);
  return frames;
}

// "7", "7 and 9", "7, 9, 12 and 30 more"
std::string frameNames(const std::vector<int>& frames) {
  std::string s;
  // Exactly three frames read "7, 9 and 12"; from four on, commas join the three shown and the
  // rest become a count, so 1 to 4 gives "1, 2, 3 and 1 more".
  const std::size_t shown = std::min<std::size_t>(frames.size(), 3);
  for (std::size_t i = 0; i < shown; ++i)
    s += (i == 0 ? "" : i + 1 == frames.size() ? " and " : ", ") + std::to_string(frames[i]);
  if (frames.size() > shown) s += " and " + std::to_string(frames.size() - shown) + " more";
  return s;
}

// The missing frames of a list: so many missing say enough, and a list of
// frames far beyond the shot is not looked for file by file to its end.
constexpr std::size_t kMostMissingLooked = 256;

void requireFrames(const FramePattern& in, const std::vector<int>& list) {
  std::vector<int> missing;
  std::size_t looked = 0;
  // Counts the entries tested, not the missing ones: with 1000 frames listed and none on disk the
  // loop ends at 256, which leaves 744 for the message below.
  for (; looked < list.size() && missing.size() < kMostMissingLooked; ++looked) {
    std::error_code ec;
    if (!fs::is_regular_file(pathFromUtf8(in.path(list[looked])), ec)) missing.push_back(list[looked]);
  }
  if (missing.empty()) return;
  std::string message = std::string(missing.size() == 1 ? "missing frame " : "missing frames ") + frameNames(missing) +
                        ": no " + in.path(missing.front());
  if (const std::size_t rest = list.size() - looked; rest > 0)
    message += " (qzfx stopped looking there; " + std::to_string(rest) + " more listed frames were not looked for)";
  throw CliError(message);
}

}  // namespace

std::vector<FrameFiles> frameFiles(const std::string& input, const std::string& output,
                                   const std::optional<std::string>& frames) {
  const FramePattern in = parseFramePattern(input), out = parseFramePattern(output);
  if (!in.sequence && out.sequence)
    throw CliError("OUTPUT " + output + " is a frame pattern but INPUT " + input + " is not");
  if (in.sequence && !out.sequence)
    throw CliError("INPUT " + input + " is a frame pattern, so OUTPUT must be one too (e.g. out.####.png)");
  if (!in.sequence) {
    if (frames) throw CliError("--frames needs INPUT and OUTPUT as frame patterns (e.g. in.####.png)");
    const fs::path target = pathFromUtf8(output);
    requireFolder(target);
    // A single file gets frame number 0, and its label is the input as given.
    return {{0, pathFromUtf8(input), target, input}};
  }

  std::vector<int> list;
  if (frames) {
    list = parseFrameList(*frames);
    requireFrames(in, list);
  } else {
    list = framesOnDisk(in, input);
  }
  requireFolder(pathFromUtf8(out.path(list.front())));
  std::vector<FrameFiles> files;
  files.reserve(list.size());
  for (int f : list) {
    const std::string name = in.path(f);
    files.push_back({f, pathFromUtf8(name), pathFromUtf8(out.path(f)), "frame " + std::to_string(f) + " (" + name + ")"});
  }
  return files;
}

int leaveOutExisting(std::vector<FrameFiles>& files) {
  // The remaining frames keep their order. When the system cannot tell whether an output exists,
  // exists() gives false and the frame stays in the list.
  const auto kept = std::remove_if(files.begin(), files.end(), [](const FrameFiles& f) {
    std::error_code ec;
    return fs::exists(f.output, ec);
  });
  // Counted before erase makes the iterator invalid: 10 files with 4 outputs present return 4 and
  // leave 6.
  const auto left = static_cast<int>(files.end() - kept);
  files.erase(kept, files.end());
  return left;
}

}  // namespace qz::cli
