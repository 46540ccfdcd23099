#include "ofx/fetched_image.h"

#include "ofx/failure.h"

namespace qz::ofx {

FetchedImage::FetchedImage(const Suites& suites, OfxImageClipHandle clip, OfxTime time) : suites_(suites) {
  // No region: the host gives what the regions of interest asked for.
  const OfxStatus status = suites.imageEffect->clipGetImage(clip, time, nullptr, &image_);
  if (status == kOfxStatOK) return;
  image_ = nullptr;
  // "Failed" means there is no image at that time, which is no error.
  if (status != kOfxStatFailed) require(status, "the host could not give an image");
}

FetchedImage::~FetchedImage() {
  if (image_) suites_.imageEffect->clipReleaseImage(image_);
}

}  // namespace qz::ofx
