// Frame patterns and frame lists as users write them.
#include "cli/args/frame_pattern.h"
#include "cli/error.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;

// Padding is a minimum width, not a limit: frame 7 through four # signs gives 0007, while 12345 is
// written in full. Without a number field, sequence is false and path returns the text as it
// stands, so 100%%.png keeps both signs; beside a number field, %% shrinks to one %.
TEST(FramePatterns, NameEachFrame) {
  struct Case {
    const char* text;
    bool sequence;
    int frame;
    const char* path;
  };
  const Case cases[] = {
      {"shot.####.png", true, 7, "shot.0007.png"},
      {"shot.####.png", true, 12345, "shot.12345.png"},
      {"shot.%04d.png", true, 7, "shot.0007.png"},
      {"shot.%d.png", true, 7, "shot.7.png"},
      {"shot.%d.png", true, 0, "shot.0.png"},
      {"#.png", true, 3, "3.png"},
      {"dir.v2/##_x.tif", true, 5, "dir.v2/05_x.tif"},
      {"a#b/c%%_%03d.exr", true, 9, "a#b/c%_009.exr"},  // folders taken literally
      {"plain.png", false, 7, "plain.png"},
      {"100%%.png", false, 7, "100%%.png"},  // no number: the name as written
      {"", false, 1, ""},
  };
  for (const Case& c : cases) {
    const FramePattern p = parseFramePattern(c.text);
    EXPECT_EQ(p.sequence, c.sequence) << c.text;
    EXPECT_EQ(p.path(c.frame), c.path) << c.text;
  }
}

// frameOf is the strict inverse of path: a name matches only if writing its frame again gives the
// same name. With four # signs 007 is too short, and 00007 has a zero that path would not write
// for frame 7.
TEST(FramePatterns, MatchOnlyTheNamesTheyWrite) {
  struct Case {
    const char* pattern;
    const char* name;
    int frame;  // -1: no match
  };
  const Case cases[] = {
      {"s.####.png", "s.0007.png", 7},   {"s.####.png", "s.12345.png", 12345}, {"s.####.png", "s.007.png", -1},
      {"s.####.png", "s.00007.png", -1}, {"s.####.png", "s.00a7.png", -1},     {"s.####.png", "s..png", -1},
      {"s.####.png", "t.0007.png", -1},  {"s.####.png", "s.0007.tif", -1},     {"s.%d.png", "s.0.png", 0},
      {"s.%d.png", "s.07.png", -1},      {"s.%d.png", "s.99999999999.png", -1}, {"x/s.%02d.png", "s.01.png", 1},
      {"s.png", "s.png", -1},
      // Padding wider than the largest frame number still reads back.
      {"s.%012d.png", "s.000000000005.png", 5}, {"s.%016d.png", "s.0000000999999999.png", 999999999},
      {"s.%016d.png", "s.0000001000000000.png", -1},
  };
  for (const Case& c : cases) {
    // The folder of the pattern takes no part: x/s.%02d.png is matched against the bare name
    // s.01.png.
    const auto frame = parseFramePattern(c.pattern).frameOf(c.name);
    EXPECT_EQ(frame.value_or(-1), c.frame) << c.pattern << " " << c.name;
  }
}

TEST(FramePatterns, RefuseWhatTheyCannotName) {
  // Refused are a second number field, even with # and %d mixed, a width without a leading zero,
  // another conversion, a lone % at the end, a width of zero and a width of 17; 16 still works in
  // the matching cases.
  const char* bad[] = {"a.##.#.png", "a.%d.%d.png", "a.#.%d.png", "a.%5d.png", "a.%x.png",
                       "a%", "a.%00d.png", "a.%017d.png", "a.#################.png"};
  for (const char* text : bad) EXPECT_THROW(parseFramePattern(text), CliError) << text;
}

TEST(FrameLists, ReadRangesStepsAndLists) {
  struct Case {
    const char* text;
    std::vector<int> frames;
  };
  // A step counts from the first frame, and the end is a bound rather than a member: 1-9x3 stops
  // at 7 because the next frame would be 10. The result is sorted and holds each frame once,
  // whatever the order of the items.
  const Case cases[] = {
      {"5", {5}},
      {"1-4", {1, 2, 3, 4}},
      {"1-9x3", {1, 4, 7}},
      {"1-8x3", {1, 4, 7}},
      {" 10-12 , 1,5 ", {1, 5, 10, 11, 12}},
      {"3,1-3,2", {1, 2, 3}},
      {"0-0", {0}},
      {"007", {7}},
      {"999999999", {999999999}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseFrameList(c.text), c.frames) << c.text;
}

TEST(FrameLists, RefuseBadOrAbsurdLists) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"", "empty"},
      {"1,,2", "empty item"},
      {"5-1", "runs backwards"},
      {"1-5x0", "step"},
      {"1-5x", "not a frame number"},
      {"-3", "0 or above"},
      {"a", "not a frame number"},
      {"1-2-3", "not a frame number"},
      {"1000000000", "frames run from 0"},
      {"99999999999999999999999", "frames run from 0"},
      {"0-999999999", "more than"},
      {"0-5000000,0-5000000", "more than"},
  };
  for (const Case& c : cases) {
    try {
      parseFrameList(c.text);
      // Reached only when the list was accepted. ADD_FAILURE records that without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const CliError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.text << ": " << e.what();
    }
  }
}

}  // namespace
