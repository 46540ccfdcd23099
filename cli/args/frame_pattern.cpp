/*
 * Holds two separate readers of user text. parseFramePattern splits a file name around its frame
 * number into folder, prefix, width and suffix; path() then builds the name of a frame from these
 * parts and frameOf() gets the frame back from a name. parseFrameList turns a list such as
 * "1-10x2,20" into ascending frame numbers without duplicates. Bad patterns and lists throw a
 * CliError that quotes the text, while frameOf() simply returns nothing for a name that does not
 * belong to the pattern.
 */
#include "cli/args/frame_pattern.h"

#include <algorithm>
#include <charconv>

#include "cli/error.h"

namespace qz::cli {
namespace {

// Limits both a run of # and the N of %0Nd. frameOf() depends on it: numbers of up to 16 digits
// fit a long long, so its conversion cannot overflow.
constexpr int kWidestNumber = 16;

// Users' text goes into messages; a long one is cut so the message stays a line.
std::string quoted(std::string_view text) {
  constexpr std::size_t most = 60;
  return "'" + std::string(text.substr(0, most)) + (text.size() > most ? "...'" : "'");
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool allDigits(std::string_view s) {
  // The test for empty is needed because all_of is true for an empty range.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A frame number: digits only, at most kLastFrame.
int frameNumber(std::string_view s, std::string_view list) {
  s = trim(s);
  if (!allDigits(s)) throw CliError("bad frame list " + quoted(list) + ": " + quoted(s) + " is not a frame number");
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  // Leading zeros are gone by now, so "000000000007" passes the length test as 7, and "000" has
  // kept its last digit. The length is tested first, which keeps the conversion within long long.
  long long n = 0;
  if (s.size() > 10 || std::from_chars(s.data(), s.data() + s.size(), n).ec != std::errc() || n > kLastFrame)
    throw CliError("bad frame list " + quoted(list) + ": frames run from 0 to " + std::to_string(kLastFrame));
  return static_cast<int>(n);
}

// Both ends are inclusive, though a step may pass over the last: 1-10x3 counts 9 / 3 + 1 = 4
// frames (1, 4, 7, 10), and 1-9x3 counts 8 / 3 + 1 = 3. count() needs a step of at least 1 and
// last not below first, which parseItem ensures.
struct Range {
  int first, last, step;
  long long count() const { return (static_cast<long long>(last) - first) / step + 1; }
};

Range parseItem(std::string_view item, std::string_view list) {
  item = trim(item);
  if (item.empty()) throw CliError("bad frame list " + quoted(list) + ": an empty item");
  const auto dash = item.find('-');
  if (dash == 0) throw CliError("bad frame list " + quoted(list) + ": frames are 0 or above");
  // A step is looked for only after a dash, so "5x2" fails in frameNumber as not being a number.
  if (dash == std::string_view::npos) {
    const int n = frameNumber(item, list);
    return {n, n, 1};
  }
  std::string_view to = item.substr(dash + 1);
  int step = 1;
  if (const auto x = to.find('x'); x != std::string_view::npos) {
    step = frameNumber(to.substr(x + 1), list);
    to = to.substr(0, x);
    // A step of 0 would divide by zero in count() and keep the loop in parseFrameList from
    // advancing.
    if (step < 1) throw CliError("bad frame list " + quoted(list) + ": a step is 1 or more");
  }
  const Range r{frameNumber(item.substr(0, dash), list), frameNumber(to, list), step};
  if (r.last < r.first)
    throw CliError("bad frame list " + quoted(list) + ": the range " + quoted(item) + " runs backwards");
  return r;
}

// `%d` or `%0Nd` at the start of `s`: its width and length, or nothing.
std::optional<std::pair<int, std::size_t>> printfNumber(std::string_view s) {
  if (s.size() >= 2 && s[1] == 'd') return std::pair{0, std::size_t{2}};
  if (s.size() < 4 || s[1] != '0') return std::nullopt;
  // Reads at most three digits after the 0. For "%04d.png" end stops at 3 on the 'd', giving width
  // 4 and length 4. "%0d" has no digits here and "%00d" has width 0, so both are refused, as is
  // "%4d" above for lacking the 0.
  std::size_t end = 2;
  while (end < s.size() && end < 5 && s[end] >= '0' && s[end] <= '9') ++end;
  if (end == 2 || end >= s.size() || s[end] != 'd') return std::nullopt;
  int width = 0;
  std::from_chars(s.data() + 2, s.data() + end, width);
  if (width < 1 || width > kWidestNumber) return std::nullopt;
  return std::pair{width, end + 1};
}

}  // namespace

// The width is a minimum: with width 4, frame 7 becomes 0007 and frame 12345 keeps its five
// digits. Without a frame number the whole name is in the prefix, and `frame` is ignored.
std::string FramePattern::path(int frame) const {
  if (!sequence) return folder + prefix;
  std::string digits = std::to_string(frame);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return folder + prefix + digits + suffix;
}

// `name` is the file name without its folder; path() includes the folder, so it is cut off again
// before the comparison below.
std::optional<int> FramePattern::frameOf(std::string_view name) const {
  if (!sequence) return std::nullopt;
  // The length test comes first and requires at least one character between prefix and suffix.
  // Without it the two could overlap in a short name and the subtraction for the digits would wrap
  // around.
  if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix)
    return std::nullopt;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Up to 16 digits where the pattern pads that far; the value still ends at kLastFrame.
  if (!allDigits(digits) || digits.size() > std::max<std::size_t>(10, static_cast<std::size_t>(width)))
    return std::nullopt;
  long long n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // Has to come before the casts to int below, which could otherwise change the value.
  if (n > kLastFrame) return std::nullopt;
  // Only the one spelling path() gives, so each frame has exactly one file.
  if (path(static_cast<int>(n)).substr(folder.size()) != name) return std::nullopt;
  return static_cast<int>(n);
}

FramePattern parseFramePattern(std::string_view text) {
  FramePattern p;
  // Either kind of slash ends the folder on every platform. Only the name after it is searched for
  // a frame number, so a # or % in a folder is ordinary text.
  const auto slash = text.find_last_of("/\\");
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  p.folder = std::string(text.substr(0, nameStart));
  const std::string_view name = text.substr(nameStart);

  const bool hashes = name.find('#') != std::string_view::npos;
  bool percents = false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (name[i] == '%') {
      if (i + 1 < name.size() && name[i + 1] == '%') ++i;
      else percents = true;
    }
  if (hashes && percents)
    throw CliError("bad file name " + quoted(text) + ": a frame number is either #### or %04d, not both");
  if (!hashes && !percents) {
    p.prefix = std::string(name);
    return p;
  }

  // Plain characters go where `part` points: to the prefix until the frame number is read, then to
  // the suffix. "shot.####.png" gives "shot.", width 4 and ".png".
  std::string* part = &p.prefix;
  for (std::size_t i = 0; i < name.size();) {
    const char c = name[i];
    if (hashes && c == '#') {
      if (p.sequence) throw CliError("bad file name " + quoted(text) + ": more than one frame number");
      std::size_t end = i;
      while (end < name.size() && name[end] == '#') ++end;
      if (end - i > kWidestNumber)
        throw CliError("bad file name " + quoted(text) + ": at most " + std::to_string(kWidestNumber) + " #");
      p.width = static_cast<int>(end - i), p.sequence = true, part = &p.suffix, i = end;
    } else if (!hashes && c == '%') {
      // Tested before printfNumber, so "%%04d" becomes the text "%04d" and not a frame number.
      if (i + 1 < name.size() && name[i + 1] == '%') {
        *part += '%', i += 2;
        continue;
      }
      const auto number = printfNumber(name.substr(i));
      if (!number)
        throw CliError("bad file name " + quoted(text) + ": a frame number is %d or %0Nd (N up to " +
                       std::to_string(kWidestNumber) + "); write %% for a '%'");
      if (p.sequence) throw CliError("bad file name " + quoted(text) + ": more than one frame number");
      p.width = number->first, p.sequence = true, part = &p.suffix, i += number->second;
    } else {
      *part += c, ++i;
    }
  }
  return p;
}

std::vector<int> parseFrameList(std::string_view text) {
  if (trim(text).empty()) throw CliError("bad frame list: it is empty");
  std::vector<Range> ranges;
  // Counted from the ranges before any frame is stored, so a huge range is refused without
  // allocating memory for it. Overlaps count twice: "1-10,1-10" adds up to 20.
  long long total = 0;
  for (std::string_view rest = text;;) {
    const auto comma = rest.find(',');
    ranges.push_back(parseItem(rest.substr(0, comma), text));
    total += ranges.back().count();
    if (total > kMostFrames)
      throw CliError("bad frame list " + quoted(text) + ": it names more than " + std::to_string(kMostFrames) +
                     " frames, more than any shot has");
    if (comma == std::string_view::npos) break;
    // After a trailing comma `rest` is empty, and the next parseItem refuses it as an empty item.
    rest.remove_prefix(comma + 1);
  }
  std::vector<int> frames;
  frames.reserve(static_cast<std::size_t>(total));
  // The counter is a long long so that the last step past r.last cannot overflow an int.
  for (const Range& r : ranges)
    for (long long f = r.first; f <= r.last; f += r.step) frames.push_back(static_cast<int>(f));
  // Lists almost always come in order; sorting a million frames that already are would be most of the work.
  if (!std::is_sorted(frames.begin(), frames.end())) std::sort(frames.begin(), frames.end());
  // unique removes only neighbouring duplicates and so needs the sorted order: "1-3,2" is 1, 2, 3,
  // 2, then 1, 2, 2, 3, and ends as 1, 2, 3.
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return frames;
}

}  // namespace qz::cli
