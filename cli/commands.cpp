/*
 * Lists the effects, prints one effect's parameters and renders a single picture. All three start
 * from scanOrFail, which loads the plug-ins afresh; openEffect then picks one and sets it up
 * before its parameters are read. A render checks the request, opens and sets the effect, reads
 * and converts the picture, renders it, and writes the file last, so a failed render throws
 * CliError before the output is written.
 */
#include "cli/commands.h"

#include <cstring>

#include "cli/effect_lookup.h"
#include "cli/error.h"
#include "cli/image_file.h"
#include "cli/param_info.h"
#include "cli/param_keys.h"
#include "cli/param_values.h"
#include "cli/picture.h"
#include "cli/plugin_folder.h"
#include "cli/sjis_text.h"
#include "cli/text_table.h"

namespace qz::cli {
namespace {

// Throws only when there was no plug-in file at all. A file that failed to load is still in the
// result, with a null plugin and the reason in error, so callers must test for it.
std::vector<FoundPlugin> scanOrFail() {
  const auto folders = pluginFolders();
  auto found = scanPlugins(folders);
  if (found.empty()) {
    std::string where;
    for (const auto& f : folders) where += (where.empty() ? "" : ", ") + f.string();
    throw CliError("no plug-ins in " + where);
  }
  return found;
}

// Set-up must come before the effect is handed out, because describeParams reads the parameters of
// a set-up effect.
std::unique_ptr<host::EffectInstance> openEffect(const std::string& name) {
  auto effect = std::make_unique<host::EffectInstance>(findEffect(scanOrFail(), name));
  effect->setUp();
  // A whole picture makes millions of host calls; counting them is enough.
  effect->log().setDetailed(false);
  return effect;
}

// Codes not listed share the name "error"; render prints the number beside the name, which keeps
// them apart.
std::string errorName(PF_Err err) {
  switch (err) {
    case PF_Err_OUT_OF_MEMORY: return "out of memory";
    case PF_Err_INTERNAL_STRUCT_DAMAGED: return "internal structure damaged";
    case PF_Err_INVALID_INDEX: return "invalid index";
    case PF_Err_UNRECOGNIZED_PARAM_TYPE: return "unrecognised parameter type";
    case PF_Err_INVALID_CALLBACK: return "invalid callback";
    case PF_Err_BAD_CALLBACK_PARAM: return "a host service was unavailable";
    default: return "error";
  }
}

host::PixelDepth depthFromBits(int bits) {
  switch (bits) {
    case 8: return host::PixelDepth::U8;
    case 16: return host::PixelDepth::U16;
    case 32: return host::PixelDepth::F32;
    default: throw CliError("--depth takes 8, 16 or 32, not " + std::to_string(bits));
  }
}

}  // namespace

// A skipped file makes the result false but does not stop the listing.
bool listEffects(std::ostream& out, std::ostream& err) {
  const auto found = scanOrFail();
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
    // A group's end has nothing to show, but it still uses up an index: with an end at 4 the rows
    // go from 3 to 5.
    if (p.kind == ParamKind::GroupEnd) continue;
    rows.push_back({std::to_string(p.index), p.group.empty() ? "-" : p.group, p.name.empty() ? "-" : p.name,
                    kindName(p.kind), rangeText(p), defaultText(p)});
  }
  printTable(out, rows);
}

void render(const RenderRequest& r) {
  // Empty means the depth follows the picture's own. The --legacy check below can therefore catch
  // only an explicit 32; the same check is made again once the picture has been read.
  const std::optional<host::PixelDepth> wanted = r.depth ? std::optional(depthFromBits(*r.depth)) : std::nullopt;
  if (r.legacy && wanted == host::PixelDepth::F32)
    throw CliError("--legacy renders at 8 and 16 bits only");
  outputDepthFor(r.output, host::PixelDepth::U8);  // an output name qzfx cannot write fails before any work

  auto effect = openEffect(r.effect);
  applySettings(*effect, describeParams(*effect), r.settings);

  // Declared outside the block so that they outlive it, while the decoded picture is destroyed at
  // its closing brace, before the render starts.
  host::Image input, output;
  {
    const Picture picture = readPicture(r.input);
    const host::PixelDepth depth = wanted ? *wanted : renderDepthOf(picture.depth);
    if (r.legacy && depth == host::PixelDepth::F32)
      throw CliError(r.input.string() + " holds floating-point samples and --legacy renders at 8 and 16 bits only; "
                     "add --depth 8 or --depth 16");
    input = toRender(picture, depth);
    output = host::Image(input.width(), input.height(), depth);
  }
  const PF_Err err = r.legacy ? effect->legacyRender(input, output) : effect->smartRender(input, output);
  if (err != PF_Err_NONE) {
    const PF_OutData& out = effect->outData();
    // return_msg is a fixed-size array, so the length is bounded by its size in case no terminator
    // is found.
    const std::string said(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
    throw CliError(effect->plugin().shortName() + " failed to render: " + errorName(err) + " (" + std::to_string(err) +
                   ")" + (said.empty() ? "" : ": " + utf8FromSjis(said)));
  }
  // The input is no longer needed; emptying it first keeps its pixels from adding to the memory
  // the conversion and writing take.
  input = host::Image();
  // The earlier call with U8 only tested the file name; this one chooses the depth to write from
  // the depth that was rendered.
  writePicture(fromRender(output, outputDepthFor(r.output, output.depth())), r.output);
}

}  // namespace qz::cli
