// An image fetched from a clip, released when it goes out of scope whatever
// happened in between.
#pragma once

#include "ofx/suites.h"

namespace qz::ofx {

class FetchedImage {
 public:
  // Whether the clip had an image at that time is `present()`; other
  // failures of the host throw Failure.
  FetchedImage(const Suites& suites, OfxImageClipHandle clip, OfxTime time);
  ~FetchedImage();
  FetchedImage(const FetchedImage&) = delete;
  FetchedImage& operator=(const FetchedImage&) = delete;

  bool present() const { return image_ != nullptr; }
  OfxPropertySetHandle properties() const { return image_; }

 private:
  const Suites& suites_;
  OfxPropertySetHandle image_ = nullptr;
};

}  // namespace qz::ofx
