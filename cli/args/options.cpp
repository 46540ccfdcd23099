/*
 * Holds the two constant tables from which option words are looked up, applied and described, with
 * the setters that fill a CommandLine. A reader finds an option with findOption, passing the scope
 * of the command at hand, and calls its `set`, which stores what the option says or throws
 * CliError. The entries for --effect, --preset and --set share one chain, so their `set` calls
 * must come in the order the words were typed. The `forTasks` functions go the other way and turn
 * stored render arguments back into option words.
 */
#include "cli/args/options.h"

#include "cli/args/frame_pattern.h"
#include "cli/args/slurm_values.h"
#include "cli/args/words.h"
#include "cli/error.h"

namespace qz::cli {
namespace {

using Words = std::vector<std::string>;

// The render arguments sit inside the farm arguments, so one setter serves both `render` and `farm
// slurm` without knowing which of them is being read.
RenderArgs& render(CommandLine& line) { return line.farm.render; }

// A render switch each farm task is given as it was given to farm.
template <bool RenderArgs::*flag>
void repeatSwitch(const Option& self, const RenderArgs& args, Words& words) {
  // Writes the long name even when the user typed the alias: `-q` reaches the tasks as `--quiet`.
  if (args.*flag) words.emplace_back(self.name);
}

// Gives the option and its number as two words, `--depth` `16`. Without a depth nothing is added,
// so each task falls back to the input file's.
void repeatDepth(const Option& self, const RenderArgs& args, Words& words) {
  if (args.depth) words.insert(words.end(), {std::string(self.name), std::to_string(*args.depth)});
}

// The upper bound is the length of the longest frame list, so a larger chunk could not split any
// job differently: 1000000 passes, 1000001 is refused.
int chunkOf(const std::string& text) {
  const int n = wholeNumber(text);
  if (n < 1 || n > kMostFrames) throw CliError("--chunk takes a number of frames from 1 up, not '" + text + "'");
  return n;
}

// A value for an #SBATCH line: one word, and where sbatch reads it in a form
// of its own, in that form (`forms` says which).
std::string sbatchWord(const char* name, const std::string& value, bool (*inForm)(std::string_view) = nullptr,
                       const char* forms = "") {
  // The leading '-' is refused because an option word can end up where the value belongs:
  // `--partition --wait` would otherwise name a partition `--wait`.
  if (!isSbatchValue(value) || value[0] == '-')
    throw CliError(std::string(name) + " takes one word without spaces or quotes, as sbatch does, not '" + value + "'");
  // Runs only for options with a form of their own; --partition passes no `inForm` and accepts any
  // single word. For --time, `2h` gets past the check above and is refused here.
  if (inForm && !inForm(value)) throw CliError(std::string(name) + " takes " + forms + ", not '" + value + "'");
  return value;
}

// Row order is the order of the usage texts. The last two columns are `set` and `forTasks`; a null
// `forTasks` keeps the option out of the words repeated to farm tasks. Two rows with the same name
// must not share a scope bit, since findOption stops at the first match.
const Option kOptions[] = {
    {"--effect", "", Arity::Value, "NAME", kRenderOption, "adds an effect to the chain; effects apply in order",
     [](CommandLine& l, const std::string& v) {
       // An empty name can arrive as `--effect=`, which has a value, though an empty one.
       if (v.empty()) throw CliError("--effect needs an effect name");
       render(l).chain.push_back({v, {}, {}});
     },
     nullptr},
    {"--set", "", Arity::Value, "KEY=VALUE", kRenderOption,
     "sets a parameter of the effect before it: KEY is its index, its name or group/name, VALUE a number, "
     "on/off, an entry or a colour (qzfx params EFFECT lists the keys with their ranges)",
     [](CommandLine& l, const std::string& v) {
       // Settings go to whatever link is last at this moment. In `--effect A --set x=1 --effect B
       // --set x=2` the first setting lands on A and the second on B.
       Chain& chain = render(l).chain;
       if (chain.empty()) throw CliError("--set " + v + " comes before any effect; it belongs after the --effect it sets");
       chain.back().settings.push_back(parseSetting(v));
     },
     nullptr},
    {"--preset", "", Arity::Value, "FILE", kRenderOption,
     "adds the effects and settings of a JSON preset (qzfx params EFFECT --json writes one; - reads it "
     "from standard input); a --set after it overrides the preset's last effect",
     [](CommandLine& l, const std::string& v) {
       if (v.empty()) throw CliError("--preset needs a file name");
       // The preset becomes a single link here, whatever number of effects its file holds; the
       // file is not opened at this point.
       render(l).chain.push_back({{}, v, {}});
     },
     nullptr},
    {"--frames", "", Arity::Value, "LIST", kRenderOption | kCheckOption,
     "1-240, 1-240x2 (every second), 1,5,10-20; default: every frame on disk",
     [](CommandLine& l, const std::string& v) { render(l).frames = v; }, nullptr},
    {"--depth", "", Arity::OptionalNumber, "[8|16|32]", kRenderOption, "render depth; default: the input file's",
     [](CommandLine& l, const std::string& v) {
       if (v.empty()) return;  // a bare --depth: the input file's
       // The next word is taken only when it is a number, so text such as `abc` gets here through
       // `--depth=abc`. Testing for at most nine digits first means the conversion below cannot
       // overflow an int.
       if (!isWholeNumber(v)) throw CliError("--depth takes 8, 16 or 32, not '" + v + "'");
       render(l).depth = checkedDepth(wholeNumber(v));
     },
     repeatDepth},
    {"--legacy", "", Arity::Switch, "", kRenderOption, "the single-call render (8 and 16 bits only)",
     [](CommandLine& l, const std::string&) { render(l).legacy = true; }, repeatSwitch<&RenderArgs::legacy>},
    {"--jobs", "-j", Arity::Value, "N", kRenderOption, "frames rendered at once (default: one per processor)",
     [](CommandLine& l, const std::string& v) {
       const int n = wholeNumber(v);
       // Zero is refused as typed input because a stored 0 already means one job per processor.
       if (n < 1 || n > 1024) throw CliError("--jobs takes a number from 1 to 1024, not '" + v + "'");
       render(l).jobs = n;
     },
     nullptr},
    {"--keep-going", "", Arity::Switch, "", kRenderOption, "report a failed frame and go on with the rest",
     [](CommandLine& l, const std::string&) { render(l).keepGoing = true; }, repeatSwitch<&RenderArgs::keepGoing>},
    {"--skip-existing", "", Arity::Switch, "", kRenderOption,
     "leave frames whose output file exists alone (a rerun finishes the rest)",
     [](CommandLine& l, const std::string&) { render(l).skipExisting = true; }, nullptr},
    {"--fast-png", "", Arity::Switch, "", kRenderOption,
     "compress PNG files quickly: larger files, written about twice as fast",
     [](CommandLine& l, const std::string&) { render(l).fastPng = true; }, repeatSwitch<&RenderArgs::fastPng>},
    {"--quiet", "-q", Arity::Switch, "", kRenderOption, "print nothing but errors",
     [](CommandLine& l, const std::string&) { render(l).quiet = true; }, repeatSwitch<&RenderArgs::quiet>},

    {"--chunk", "", Arity::Value, "N", kSlurmOption | kCheckOption, "frames per task",
     [](CommandLine& l, const std::string& v) { l.farm.chunk = chunkOf(v); }, nullptr},
    {"--partition", "", Arity::Value, "NAME", kSlurmOption, "the partition to run in (default: the cluster's)",
     [](CommandLine& l, const std::string& v) { l.farm.partition = sbatchWord("--partition", v); }, nullptr},
    {"--time", "", Arity::Value, "LIMIT", kSlurmOption,
     "time limit per task, as sbatch takes it: minutes, M:S, H:M:S, D-H, D-H:M or D-H:M:S (e.g. 2:00:00)",
     [](CommandLine& l, const std::string& v) {
       // Each field is one to nine digits, with up to three fields after an optional day count:
       // `1-12` is one day and twelve hours, `1-2:30:00` passes, `1:2:3:4` has a field too many.
       // The words `infinite` and `unlimited` pass as well.
       l.farm.time = sbatchWord("--time", v, isSlurmTime,
                                "a time limit as sbatch does: minutes, minutes:seconds, hours:minutes:seconds, "
                                "days-hours, days-hours:minutes or days-hours:minutes:seconds (e.g. 2:00:00)");
     },
     nullptr},
    {"--mem", "", Arity::Value, "SIZE", kSlurmOption,
     "memory per task, as sbatch takes it: megabytes, or a number with K, M, G or T (e.g. 8G)",
     [](CommandLine& l, const std::string& v) {
       // One unit letter is dropped and the rest must be digits: `16G` leaves `16` and passes,
       // `16GB` leaves `16G` and is refused, and a lone `G` leaves nothing and is refused too.
       l.farm.mem = sbatchWord("--mem", v, isSlurmMemory,
                               "a memory size as sbatch does: a number of megabytes, or a number followed by K, M, "
                               "G or T (e.g. 16G)");
     },
     nullptr},
    {"--dry-run", "", Arity::Switch, "", kSlurmOption, "print the job scripts instead of submitting them",
     [](CommandLine& l, const std::string&) { l.farm.dryRun = true; }, nullptr},
    {"--wait", "", Arity::Switch, "", kSlurmOption, "wait for the job and its check; the exit code is the check's",
     [](CommandLine& l, const std::string&) { l.farm.wait = true; }, nullptr},

    {"--job", "", Arity::Value, "ID", kCheckOption, "the array job whose frames are checked",
     [](CommandLine& l, const std::string& v) { l.job = v; }, nullptr},

    {"--json", "", Arity::Switch, "", kParamsOption, "the defaults as a preset, for render --preset",
     [](CommandLine& l, const std::string&) { l.json = true; }, nullptr},

    // No setter: reading ends at it, and the command's usage is all there is to do.
    {"--help", "-h", Arity::Switch, "", kEveryCommand, "shows this text", nullptr, nullptr},
};

// Row order is the order of `qzfx --help`, and the first row doubles as the fallback of
// commandInfo. The `about` and `notes` texts are printed unwrapped, so their line breaks and the
// indent that lines operands up with the options at column 21 are kept by hand. The last line of
// each has no newline because commandUsage adds it.
const CommandInfo kCommands[] = {
    {Command::List, "list", "", "the effects found, with their names", kListOption,
     "  each effect found: its short name, its effect name and its file; qzfx looks in the\n"
     "  folders of QZ_PLUGIN_PATH, else beside itself and in the installed plug-in folder",
     ""},
    {Command::Params, "params", "EFFECT [--json]", "index, group, name, kind, range and default of each parameter",
     kParamsOption,
     "  EFFECT             the short name in any case (Keying) or the effect name\n"
     "                     (QZ_Keying_01_); qzfx list shows them",
     "  The indices and the names (group/name where a name occurs twice) are the keys\n"
     "  that qzfx render --set and presets take."},
    {Command::Render, "render", "[EFFECT] INPUT OUTPUT [options]",
     "renders INPUT through effects into OUTPUT: files or frame sequences", kRenderOption,
     "  EFFECT             the first effect of the chain (or name it with --effect):\n"
     "                     its short name (Keying) or effect name; qzfx list shows them\n"
     "  INPUT, OUTPUT      image files (.png, .tif, .tiff, .exr), or frame patterns:\n"
     "                     shot.####.png or shot.%04d.png (%d: no padding)",
     "  qzfx params EFFECT lists an effect's keys, kinds, ranges and defaults."},
    {Command::FarmSlurm, "farm slurm", "[EFFECT] INPUT OUTPUT [render options] --chunk N [options]",
     "renders a frame sequence as a Slurm array job", kRenderOption | kSlurmOption,
     "  renders a frame sequence as a Slurm array job, one task per chunk of N frames;\n"
     "  every node must see INPUT and OUTPUT at the same paths (shared storage)\n"
     "  render options     as for qzfx render (qzfx render --help); --jobs N asks\n"
     "                     for N processors per task",
     "  Frames already written are left alone, so running the same command again after a\n"
     "  failed or cancelled task renders only the missing frames."},
    {Command::FarmCheck, "farm check", "--job ID --frames LIST --chunk N -- OUTPUT",
     "what a farm job's closing task runs: reports the frames missing", kCheckOption,
     "  reports which frames of LIST the frame pattern OUTPUT is missing, by the task\n"
     "  of job ID (chunks of N frames) that was to write them; the exit code is 0\n"
     "  when every frame is there",
     ""},
};

}  // namespace

// The span looks into a static table, so it and the pointers findOption returns stay valid for the
// whole run.
std::span<const Option> options() { return kOptions; }

// One shared scope bit is enough for a match, so `farm slurm` can pass its render and Slurm bits
// together. `--wait` looked up with kRenderOption alone gives null, just like a name that does not
// exist. The entry for --help has a null `set`, which callers must test before calling. The alias
// is compared only when there is one, or an empty name would match the first option without an
// alias.
const Option* findOption(std::string_view name, unsigned scope) {
  for (const Option& o : kOptions)
    if ((o.scope & scope) != 0 && (o.name == name || (!o.alias.empty() && o.alias == name))) return &o;
  return nullptr;
}

std::span<const CommandInfo> commands() { return kCommands; }

const CommandInfo& commandInfo(Command command) {
  for (const CommandInfo& c : kCommands)
    if (c.command == command) return c;
  // Keeps the returned reference valid for a command without a row, None or Version, by giving the
  // `list` entry. That text would be wrong for them, so commandUsage handles both before it asks.
  return kCommands[0];
}

}  // namespace qz::cli
