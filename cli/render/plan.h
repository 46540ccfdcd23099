// A render planned: every check a request can be given before a picture is
// read is made here, once, in this order: the depth, --legacy at 32 bits, the
// output format, the presets, the effects with their keys and values, the
// frames (patterns, list, each listed frame's file) and the output folder
// (there, and writable). What rendering then needs is in the plan, the chain
// loaded and set; rendering (frame_render.h) checks no more than what only
// reading a file can tell.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/args/command_line.h"
#include "cli/effects/effect_chain.h"
#include "cli/image/png_file.h"
#include "cli/render/frame_files.h"
#include "host/image.h"

namespace qz::cli {

struct RenderPlan {
  explicit RenderPlan(EffectChain loaded) : chain(std::move(loaded)) {}

  EffectChain chain;
  std::vector<FrameFiles> frames;         // to render, in frame order
  int skipped = 0;                        // left out, as their output files exist (--skip-existing)
  std::optional<host::PixelDepth> depth;  // absent: each input file's own
  bool legacy = false;
  bool keepGoing = false;  // a failed frame is reported and skipped
  bool sequence = false;   // frame patterns: messages name the frame, progress is reported
  int jobs = 1;            // frames in flight at once
  PngWriting png = PngWriting::Small;
};

// Throws CliError for the first fault found, before any file is written.
RenderPlan planRender(const RenderArgs& args);

// One file through one effect, for programs that call qzfx's code: the
// names are files, never patterns (a '#' is part of the name).
struct RenderRequest {
  std::string effect;
  std::filesystem::path input, output;
  std::optional<int> depth;           // 8, 16 or 32; the input file's when absent
  bool legacy = false;                // the single-call render (8 and 16 bits)
  std::vector<std::string> settings;  // KEY=VALUE
};

RenderPlan planRender(const RenderRequest& request);

}  // namespace qz::cli
