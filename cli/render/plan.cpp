/*
 * Turns command-line arguments or a one-file request into a RenderPlan. Both planRender overloads
 * go through one helper, which takes the frame lookup as a callback so that it runs only once the
 * chain has loaded. The command-line overload then adds its run options; the one-file overload
 * keeps the plan's defaults for them.
 */
#include "cli/render/plan.h"

#include <functional>

#include "cli/args/frame_pattern.h"
#include "cli/effects/preset.h"
#include "cli/error.h"
#include "cli/image/atomic_output.h"
#include "cli/image/image_file.h"
#include "cli/platform/processors.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {
namespace {

// Any value but 8 and 16 becomes F32, so bits must have passed checkedDepth first.
host::PixelDepth depthOf(int bits) {
  return bits == 8 ? host::PixelDepth::U8 : bits == 16 ? host::PixelDepth::U16 : host::PixelDepth::F32;
}

// What needs neither a file nor a plug-in comes first, then the chain is read
// and loaded, then the frames are looked for.
RenderPlan plan(const Chain& chain, std::optional<int> bits, bool legacy, const std::filesystem::path& anOutput,
                const std::function<std::vector<FrameFiles>()>& frames) {
  std::optional<host::PixelDepth> depth;
  if (bits) depth = depthOf(checkedDepth(*bits));
  // With no depth given this passes, as an empty optional never equals F32.
  if (legacy && depth == host::PixelDepth::F32) throw CliError("--legacy renders at 8 and 16 bits only");
  outputDepthFor(anOutput, host::PixelDepth::U8);  // a format qzfx cannot write fails before any work
  RenderPlan p{EffectChain(readPresets(chain))};
  p.depth = depth, p.legacy = legacy;
  p.frames = frames();
  return p;
}

}  // namespace

RenderPlan planRender(const RenderArgs& a) {
  const FramePattern output = parseFramePattern(a.output);
  // Frame 0's path merely stands for the output format here; the real paths come from the
  // callback.
  RenderPlan p = plan(a.chain, a.depth, a.legacy, pathFromUtf8(output.path(0)),
                      [&] { return frameFiles(a.input, a.output, a.frames); });
  if (a.skipExisting) p.skipped = leaveOutExisting(p.frames);
  p.keepGoing = a.keepGoing;
  p.sequence = output.sequence;
  p.jobs = a.jobs > 0 ? a.jobs : processorCount();
  p.png = a.fastPng ? PngWriting::Fast : PngWriting::Small;
  return p;
}

RenderPlan planRender(const RenderRequest& r) {
  return plan({effectLink(r.effect, r.settings)}, r.depth, r.legacy, r.output, [&] {
    AtomicOutput::checkWritable(r.output);
    return std::vector<FrameFiles>{{0, r.input, r.output, utf8Of(r.input)}};
  });
}

}  // namespace qz::cli
