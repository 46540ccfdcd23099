/*
 * Turns the words of a command line into one command's run and its exit status. runQzfx reads the
 * words, answers a request for help, and otherwise hands over to run, which dispatches on the
 * command. Rendering has its own wrapper because an interrupt changes its status. Inside runQzfx a
 * failure becomes one line on err, while the listing and printing functions, when called directly,
 * let exceptions through to their caller.
 */
#include "cli/commands/commands.h"

#include <iostream>

#include "cli/args/usage.h"
#include "cli/commands/text_table.h"
#include "cli/effects/effect_lookup.h"
#include "cli/effects/param_info.h"
#include "cli/effects/preset.h"
#include "cli/error.h"
#include "cli/farm/farm.h"
#include "cli/farm/farm_check.h"
#include "cli/render/frame_render.h"
#include "cli/render/interrupt.h"
#include "cli/render/progress.h"

namespace qz::cli {
namespace {

// Catches its own exceptions instead of leaving them to runQzfx, since an error that arrives after
// an interrupt must give kInterruptedStatus and not 1.
int renderCommand(const RenderArgs& args, std::ostream& out, std::ostream& err) {
  stopOnInterrupt();
  try {
    Progress progress(progressStyleFor(args.quiet), out, err);
    const FrameOutcome outcome = renderFiles(args, progress, interruptRequested());
    // Tested before the failures, so a run that was interrupted after some frames failed still
    // reports the interrupt.
    if (outcome.interrupted) {
      err << "qzfx: interrupted; " << outcome.written << " file(s) written whole, nothing half written\n";
      return kInterruptedStatus;
    }
    if (outcome.failed > 0) {
      // The total counts only the frames that were tried: 2 failed and 8 written gives "2 of 10
      // frames failed".
      err << "qzfx: " << outcome.failed << " of " << outcome.failed + outcome.written << " frames failed\n";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    err << "qzfx: " << e.what() << '\n';
    return interruptRequested() ? kInterruptedStatus : 1;
  }
}

// Every command but None returns from inside the switch; None falls out of it to the usage on err
// and status 1.
int run(const CommandLine& line, const std::string& version, std::ostream& out, std::ostream& err) {
  switch (line.command) {
    case Command::None: break;
    case Command::Version: out << version << '\n'; return 0;
    case Command::List: return listEffects(out, err) ? 0 : 1;
    case Command::Params:
      if (line.json) printParamsJson(line.effect, out);
      else printParams(line.effect, out);
      return 0;
    case Command::Render: return renderCommand(line.farm.render, out, err);
    case Command::FarmSlurm: return farmSlurm(line.farm, out, err);
    // The report line is printed either way; only the status tells a script whether the job is
    // complete.
    case Command::FarmCheck: {
      const FarmReport report = checkFarmJob(farmCheckOf(line));
      out << report.line << '\n';
      return report.complete ? 0 : 1;
    }
  }
  err << mainUsage();
  return 1;
}

}  // namespace

// Help is answered between the two try blocks, after the words have been read but before any
// command runs, so it needs no plug-ins.
int runQzfx(const std::vector<std::string>& args, const std::string& version, std::ostream& out, std::ostream& err) {
  CommandLine line;
  try {
    line = readCommandLine(args);
  } catch (const CliError& e) {
    err << "qzfx: " << e.what() << '\n';
    return 1;
  }
  if (line.help) {
    out << commandUsage(line.command);
    return 0;
  }
  try {
    return run(line, version, out, err);
  } catch (const std::exception& e) {
    err << "qzfx: " << e.what() << '\n';
    return 1;
  }
}

// The rows are collected before printing because the column widths depend on all of them.
bool listEffects(std::ostream& out, std::ostream& err) {
  const auto found = scanPluginFoldersOrFail();
  std::vector<std::vector<std::string>> rows;
  bool clean = true;
  for (const FoundPlugin& f : found) {
    if (!f.plugin) {
      err << "qzfx: skipped " << f.error << '\n';
      clean = false;
      continue;
    }
    rows.push_back({f.plugin->shortName(), f.plugin->pipl().matchName, f.file.string()});
  }
  printTable(out, rows);
  return clean;
}

void printParams(const std::string& name, std::ostream& out) {
  const auto effect = openEffect(name);
  std::vector<std::vector<std::string>> rows{{"index", "group", "name", "kind", "range", "default"}};
  const auto params = describeParams(*effect);
  for (const ParamInfo& p : params) {
    if (p.kind == ParamKind::GroupEnd) continue;
    rows.push_back({std::to_string(p.index), p.group.empty() ? "-" : p.group, p.name.empty() ? "-" : p.name,
                    kindName(p.kind), rangeText(p), defaultText(p)});
  }
  printTable(out, rows);
}

// The preset names the effect by its match name, whatever form of the name was typed.
void printParamsJson(const std::string& name, std::ostream& out) {
  const auto effect = openEffect(name);
  out << presetText({defaultsPreset(effect->plugin().pipl().matchName, describeParams(*effect))});
}

}  // namespace qz::cli
