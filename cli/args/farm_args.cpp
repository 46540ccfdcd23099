/*
 * Reads the words of the two farm commands. parseFarmArgs works in two passes: it takes out the
 * options that belong to farm, collects everything else in its original order for parseRenderArgs,
 * and then checks the combined result. parseFarmCheckArgs has a simpler loop of its own, in which
 * every option takes a value. Both read --chunk through chunkOf, so the same limits hold for
 * submitting and for checking.
 */
#include "cli/args/farm_args.h"

#include <charconv>
#include <string_view>

#include "cli/error.h"
#include "cli/args/frame_pattern.h"
#include "cli/args/option_word.h"
#include "cli/args/slurm_values.h"

namespace qz::cli {

const char* const kFarmUsage =
    "usage: qzfx farm slurm [EFFECT] INPUT OUTPUT [render options] --chunk N [options]\n"
    "  renders a frame sequence as a Slurm array job, one task per chunk of N frames;\n"
    "  every node must see INPUT and OUTPUT at the same paths (shared storage)\n"
    "  render options     as for qzfx render; --jobs N asks for N processors per task\n"
    "  --chunk N          frames per task\n"
    "  --partition NAME   the partition to run in (default: the cluster's)\n"
    "  --time LIMIT       time limit per task, as sbatch takes it (e.g. 2:00:00)\n"
    "  --mem SIZE         memory per task, as sbatch takes it (e.g. 8G)\n"
    "  --dry-run          print the job scripts instead of submitting them\n"
    "  --wait             wait for the job and its check; the exit code is the check's\n"
    "  Frames already written are left alone, so running the same command again after a\n"
    "  failed or cancelled task renders only the missing frames.\n";

namespace {

// Text that is not a whole number, and a number too large for int, both leave n at 0, so the one
// range test refuses them along with a plain 0. A result of 0 is therefore impossible, and callers
// can use 0 for "not given".
int chunkOf(const std::string& text) {
  int n = 0;
  if (isWholeNumber(text)) std::from_chars(text.data(), text.data() + text.size(), n);
  if (n < 1 || n > kMostFrames) throw CliError("--chunk takes a number of frames from 1 up, not '" + text + "'");
  return n;
}

// A value starting with '-' is refused whatever isSbatchValue says of it.
std::string sbatchValue(const std::string& name, const std::string& value) {
  if (!isSbatchValue(value) || value[0] == '-')
    throw CliError(name + " takes one word without spaces or quotes, as sbatch does, not '" + value + "'");
  return value;
}

}  // namespace

FarmArgs parseFarmArgs(const std::vector<std::string>& args) {
  FarmArgs f;
  std::vector<std::string> render;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    if (!options || name.size() < 2 || name[0] != '-') {
      render.push_back(name);
      continue;
    }
    if (name == "--") {
      options = false;
      // The "--" is passed on as well, so that the render pass also stops looking for options
      // there and a later operand such as -in.####.png stays an operand.
      render.push_back(name);
      continue;
    }
    // A render option's own value passes through unread, even where it looks
    // like one of farm's options.
    if (renderOptionTakesValue(name)) {
      render.push_back(name);
      // If the option is the last word it goes on alone, and the missing value is left to
      // parseRenderArgs.
      if (i + 1 < args.size()) render.push_back(args[++i]);
      continue;
    }
    OptionWord word(args, i);
    const auto next = [&] { return word.value(); };
    const auto flag = [&] { word.noValue(); };
    name = word.name();
    // A word that matches none of farm's options is handed on as it was written, and it is the
    // render pass that accepts or refuses it.
    if (name == "--chunk") f.chunk = chunkOf(next());
    else if (name == "--partition") f.partition = sbatchValue(name, next());
    else if (name == "--time") f.time = sbatchValue(name, next());
    else if (name == "--mem") f.mem = sbatchValue(name, next());
    else if (name == "--dry-run") flag(), f.dryRun = true;
    else if (name == "--wait") flag(), f.wait = true;
    else if (name == "--help" || name == "-h") {
      // Help ends the reading at once: the render words collected so far are dropped and the
      // checks below are skipped.
      f.help = true;
      return f;
    } else render.push_back(args[i]);
  }
  f.render = parseRenderArgs(render);
  if (f.render.help) {
    f.help = true;
    return f;
  }
  // Checked only after the render words have been read, so an error among those is reported first.
  if (f.chunk == 0) throw CliError("farm slurm needs --chunk N, the frames each task renders");
  if (!parseFramePattern(f.render.output).sequence || !parseFramePattern(f.render.input).sequence)
    throw CliError("farm renders frame sequences: INPUT and OUTPUT must be frame patterns (e.g. shot.####.png)");
  return f;
}

FarmCheckArgs parseFarmCheckArgs(const std::vector<std::string>& args) {
  FarmCheckArgs c;
  std::vector<std::string> positional;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
      continue;
    }
    if (!options || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    // This comes before the name is looked at, so an unknown option at the very end is reported as
    // lacking a value. The value itself is taken as it stands, even if it starts with '-'.
    if (i + 1 >= args.size()) throw CliError(a + " needs a value");
    const std::string& value = args[++i];
    if (a == "--job") c.job = value;
    else if (a == "--frames") c.frames = value;
    else if (a == "--chunk") c.chunk = chunkOf(value);
    else throw CliError("unknown option " + a + " of farm check");
  }
  // Empty strings and 0 mean "not given", so `--job ""` is refused just like a missing --job. Of a
  // repeated option the last value counts.
  if (positional.size() != 1 || c.job.empty() || c.frames.empty() || c.chunk == 0)
    throw CliError("farm check takes --job ID --frames LIST --chunk N and OUTPUT");
  c.output = positional[0];
  return c;
}

}  // namespace qz::cli
