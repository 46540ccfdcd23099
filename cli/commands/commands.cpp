#include "cli/commands/commands.h"

#include <functional>
#include <iostream>

#include "cli/chain.h"
#include "cli/effects/effect_chain.h"
#include "cli/effects/effect_lookup.h"
#include "cli/error.h"
#include "cli/render/frame_files.h"
#include "cli/platform/utf8_args.h"
#include "cli/args/frame_pattern.h"
#include "cli/image/image_file.h"
#include "cli/effects/param_info.h"
#include "cli/effects/preset.h"
#include "cli/platform/processors.h"
#include "cli/commands/text_table.h"

namespace qz::cli {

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

void printParamsJson(const std::string& name, std::ostream& out) {
  const auto effect = openEffect(name);
  out << presetText(effect->plugin().shortName(), describeParams(*effect));
}

namespace {

// The checks that need no file and no plug-in come first, then the chain is
// loaded and set, then the frames are found; only then is anything rendered.
FrameOutcome run(const std::vector<ChainItem>& items, FrameJob job, const std::filesystem::path& anOutput,
                 const std::function<std::vector<FrameFiles>()>& frames, Progress& progress,
                 const std::atomic<bool>& stop, bool skipExisting = false) {
  if (job.depth && *job.depth != 8 && *job.depth != 16 && *job.depth != 32)
    throw CliError("--depth takes 8, 16 or 32, not " + std::to_string(*job.depth));
  if (job.legacy && job.depth == 32) throw CliError("--legacy renders at 8 and 16 bits only");
  outputDepthFor(anOutput, host::PixelDepth::U8);  // a format qzfx cannot write fails before any work
  const EffectChain chain(buildChain(items));
  job.frames = frames();
  if (skipExisting) job.skipped = leaveOutExisting(job.frames);
  return renderFrames(chain, job, progress, stop);
}

}  // namespace

void render(const RenderRequest& r) {
  // The library's callers name files, never patterns: a '#' here is part of the name.
  FrameJob job;
  job.depth = r.depth, job.legacy = r.legacy;
  Progress quiet(ProgressStyle::Quiet, std::cout, std::cerr);
  const std::atomic<bool> never{false};
  run({{false, r.effect, r.settings}}, job, r.output,
      [&] { return std::vector<FrameFiles>{{0, r.input, r.output, utf8Of(r.input)}}; }, quiet, never);
}

FrameOutcome renderFiles(const RenderArgs& a, Progress& progress, const std::atomic<bool>& stop) {
  const FramePattern output = parseFramePattern(a.output);
  FrameJob job;
  job.depth = a.depth, job.legacy = a.legacy, job.keepGoing = a.keepGoing;
  job.jobs = a.jobs > 0 ? a.jobs : processorCount();
  job.sequence = output.sequence;
  job.png = a.fastPng ? PngWriting::Fast : PngWriting::Small;
  return run(a.chain, job, pathFromUtf8(output.path(0)), [&] { return frameFiles(a.input, a.output, a.frames); },
             progress, stop, a.skipExisting);
}

}  // namespace qz::cli
