/*
 * Reads the words of a render command into RenderArgs in two passes. The first only collects the
 * positional words, because three of them mean that an effect heads the chain; the second applies
 * the options in the order typed. Both passes must agree on which words an option uses up, or a
 * value would be counted as a file name.
 */
#include "cli/args/render_args.h"

#include <charconv>

#include "cli/error.h"
#include "cli/args/option_word.h"

namespace qz::cli {

const char* const kRenderUsage =
    "usage: qzfx render [EFFECT] INPUT OUTPUT [options]\n"
    "  INPUT, OUTPUT      image files (.png, .tif, .tiff, .exr), or frame patterns:\n"
    "                     shot.####.png or shot.%04d.png (%d: no padding)\n"
    "  --effect NAME      adds an effect to the chain; effects apply in order\n"
    "  --set KEY=VALUE    sets a parameter (index, name or group/name) of the effect before it\n"
    "  --preset FILE      adds the effects and settings of a JSON preset (qzfx params EFFECT --json);\n"
    "                     a --set after it overrides the preset's last effect\n"
    "  --frames LIST      1-240, 1-240x2 (every second), 1,5,10-20; default: every frame on disk\n"
    "  --depth [8|16|32]  render depth; default: the input file's\n"
    "  --legacy           the single-call render (8 and 16 bits only)\n"
    "  --jobs N           frames rendered at once (default: one per processor)\n"
    "  --keep-going       report a failed frame and go on with the rest\n"
    "  --skip-existing    leave frames whose output file exists alone (a rerun finishes the rest)\n"
    "  --fast-png         compress PNG files quickly: larger files, written about twice as fast\n"
    "  --quiet            print nothing but errors\n";

namespace {

// Does no checking: `12x` gives 12, and text without a leading number gives 0. Callers therefore
// test the text first, with isWholeNumber or against fixed strings.
int wholeNumber(std::string_view s) {
  int n = 0;
  std::from_chars(s.data(), s.data() + s.size(), n);
  return n;
}

}  // namespace

// Has to name each option that reads its value through next() below. If --frames were left out,
// `--frames 1-10 a.png b.png` would count three positional words and take `1-10` as the effect.
// The attached form `--jobs=4` does not match, rightly, since it uses no further word.
bool renderOptionTakesValue(std::string_view name) {
  return name == "--effect" || name == "-j" || name == "--set" || name == "--preset" || name == "--frames" || name == "--jobs";
}

RenderArgs parseRenderArgs(const std::vector<std::string>& args) {
  RenderArgs r;
  std::vector<std::string> positional;
  // The positional EFFECT heads the chain wherever it stands, so it is found first.
  {
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (options && a == "--") options = false;
      else if (options && a.size() > 1 && a[0] == '-') {
        // May step past the end when the value is absent. The loop then just stops, and the second
        // pass reports the error through OptionWord.
        if (renderOptionTakesValue(a)) ++i;
        else if (a == "--depth" && i + 1 < args.size() && isWholeNumber(args[i + 1])) ++i;
      } else positional.push_back(a);
    }
  }
  // Done before any option is applied, so a --set typed ahead of the positional EFFECT still finds
  // a link to attach to.
  if (positional.size() == 3) r.chain.push_back({false, positional[0], {}});

  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Skips the positional words already collected. A lone `-` counts as one of them, being
    // shorter than two characters.
    if (!options || args[i] == "--" || args[i].size() < 2 || args[i][0] != '-') {
      if (options && args[i] == "--") options = false;
      continue;
    }
    // Holds a reference to `i`, so reading a value from the next word also moves this loop past
    // it.
    OptionWord word(args, i);
    const std::string& name = word.name();
    const auto next = [&] { return word.value(); };
    const auto flag = [&] { word.noValue(); };

    if (name == "--effect") {
      const std::string effect = next();
      if (effect.empty()) throw CliError("--effect needs an effect name");
      r.chain.push_back({false, effect, {}});
    } else if (name == "--preset") {
      const std::string file = next();
      if (file.empty()) throw CliError("--preset needs a file name");
      r.chain.push_back({true, file, {}});
    } else if (name == "--set") {
      const std::string setting = next();
      if (r.chain.empty()) throw CliError("--set " + setting + " comes before any effect; it belongs after the --effect it sets");
      r.chain.back().settings.push_back(setting);
    } else if (name == "--frames") {
      r.frames = next();
    } else if (name == "--jobs" || name == "-j") {
      const std::string n = next();
      if (!isWholeNumber(n) || wholeNumber(n) < 1 || wholeNumber(n) > 1024)
        throw CliError("--jobs takes a number from 1 to 1024, not '" + n + "'");
      r.jobs = wholeNumber(n);
    } else if (name == "--depth") {
      std::optional<std::string> value = word.attached();
      // `--depth 16 in.png` takes the 16, while `--depth in.png` leaves the file name alone and
      // the depth unset.
      if (!value && i + 1 < args.size() && isWholeNumber(args[i + 1])) value = args[++i];
      if (value) {
        // Compares text rather than numbers, so `08` and the empty value of `--depth=` are refused
        // too.
        if (*value != "8" && *value != "16" && *value != "32")
          throw CliError("--depth takes 8, 16 or 32, not '" + *value + "'");
        r.depth = wholeNumber(*value);
      }
    } else if (name == "--legacy") {
      // The check comes first, so `--legacy=yes` throws before the switch is set; the switches
      // below do the same.
      flag(), r.legacy = true;
    } else if (name == "--keep-going") {
      flag(), r.keepGoing = true;
    } else if (name == "--skip-existing") {
      flag(), r.skipExisting = true;
    } else if (name == "--fast-png") {
      flag(), r.fastPng = true;
    } else if (name == "--quiet" || name == "-q") {
      flag(), r.quiet = true;
    } else if (name == "--help" || name == "-h") {
      r.help = true;
      // Leaves before the checks on the operands, so help needs neither INPUT nor an effect, and
      // `input` and `output` stay empty.
      return r;
    } else {
      throw CliError("unknown option " + name + " (qzfx render --help shows the options)");
    }
  }

  if (positional.size() < 2 || positional.size() > 3)
    throw CliError("render takes INPUT and OUTPUT, with EFFECT before them unless --effect or --preset names it");
  // Counting from the end fits both forms: INPUT is word 0 of two, or word 1 of three.
  r.input = positional[positional.size() - 2];
  r.output = positional.back();
  if (r.chain.empty()) throw CliError("render needs an effect: EFFECT before INPUT, --effect NAME or --preset FILE");
  return r;
}

}  // namespace qz::cli
