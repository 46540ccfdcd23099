// The things qzfx does. Each throws CliError with a one-line message.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/render/frame_render.h"
#include "cli/render/progress.h"
#include "cli/args/render_args.h"

namespace qz::cli {

// The effects found: short name, effect name, file. Files that cannot be
// loaded are reported on `err`; the result is false when there were any.
// No plug-in file at all is an error.
bool listEffects(std::ostream& out, std::ostream& err);

// Index, group, name, kind, valid range and default of each parameter.
void printParams(const std::string& effect, std::ostream& out);
// The defaults as a preset (see cli/preset.h).
void printParamsJson(const std::string& effect, std::ostream& out);

// One file through one effect.
struct RenderRequest {
  std::string effect;
  std::filesystem::path input, output;
  std::optional<int> depth;  // 8, 16 or 32; the input file's when absent
  bool legacy = false;       // the single-call render (8 and 16 bits)
  std::vector<std::string> settings;  // KEY=VALUE
};

void render(const RenderRequest& request);

// Files or frame sequences through a chain. Everything that can be checked
// before rendering (effects, settings, presets, file names, missing frames)
// is, and throws CliError before any file is written.
FrameOutcome renderFiles(const RenderArgs& args, Progress& progress, const std::atomic<bool>& stop);

}  // namespace qz::cli
