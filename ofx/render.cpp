// Renders always cover the whole input, whatever the window: the effects look
// across the whole layer (shifts wrap around it, blurs and growth reach over
// it), so a window's pixels equal those of the full render only this way. The
// regions of interest ask the host for the whole input accordingly.
#include "ofx/render.h"

#include <algorithm>

#include "host/error_names.h"
#include "ofx/exchange.h"
#include "ofx/failure.h"
#include "ofx/fetched_image.h"
#include "ofx/image_view.h"
#include "ofx/param_values.h"
#include "ofx/utf8_text.h"

namespace qz::ofx {
namespace {

OfxRectI intersection(const OfxRectI& a, const OfxRectI& b) {
  return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}
bool empty(const OfxRectI& r) { return r.x1 >= r.x2 || r.y1 >= r.y2; }

// The layer the effect sees: the input's pixels, within its region of
// definition where the host gives one (bounds may reach beyond it).
OfxRectI layerArea(const Properties& image, const ImageView& view) {
  if (const auto rod = image.ints4(prop::kImageRegionOfDefinition)) {
    const OfxRectI r{(*rod)[0], (*rod)[1], (*rod)[2], (*rod)[3]};
    if (!empty(r)) return intersection(view.bounds, r);
  }
  return view.bounds;
}

OfxStatus statusOf(PF_Err err) { return err == PF_Err_OUT_OF_MEMORY ? kOfxStatErrMemory : kOfxStatFailed; }

}  // namespace

void render(const Suites& suites, OfxImageEffectHandle handle, Instance& instance, const Properties& inArgs) {
  const OfxTime time = inArgs.number(prop::kTime).value_or(0);
  const auto w = inArgs.ints4(prop::kRenderWindow);
  if (!w) throw Failure(kOfxStatFailed, "the host gave no render window");
  const RenderScale scale{inArgs.number(prop::kRenderScale, 0).value_or(1), inArgs.number(prop::kRenderScale, 1).value_or(1)};
  // The values at this render's own time, for this render alone: renders of
  // other frames of the instance may run at once.
  const host::ParamValues values =
      valuesAt(suites, instance.params, instance.kind.table, time, scale, instance.effect->paramValues());

  FetchedImage out(suites, instance.output, time);
  if (!out.present()) throw Failure(kOfxStatFailed, "the host gave no output image");
  const ImageView output = viewOf(Properties(*suites.property, out.properties()), "the output");
  // Only pixels the output holds are written, whatever window was asked for.
  const OfxRectI window = intersection({(*w)[0], (*w)[1], (*w)[2], (*w)[3]}, output.bounds);
  if (empty(window)) return;

  FetchedImage in(suites, instance.source, time);
  if (!in.present()) {  // no input there: transparent black
    clearWindow(output, window);
    return;
  }
  const Properties inputProps(*suites.property, in.properties());
  const ImageView input = viewOf(inputProps, "the input");
  if (input.depth != output.depth)
    throw Failure(kOfxStatFailed, "the input and output images differ in depth");
  const OfxRectI area = layerArea(inputProps, input);
  if (empty(area)) {
    clearWindow(output, window);
    return;
  }

  const host::Image layer = layerFrom(input, area);
  host::Image result(layer.width(), layer.height(), layer.depth());
  std::string said;  // code page 932, as the effect writes it
  if (const PF_Err err = instance.effect->smartRender(layer, result, values, &said))
    throw Failure(statusOf(err), instance.kind.shortName + " failed to render: " + host::describeError(err) +
                                     (said.empty() ? "" : ": " + utf8FromSjis(said)));
  if (suites.imageEffect->abort && suites.imageEffect->abort(handle)) return;
  writeWindow(result, area, output, window);
}

}  // namespace qz::ofx
