// Acquires host suites by name and version on first use and releases every suite
// it acquired when it goes out of scope.
#pragma once

#include <array>
#include <cstring>

#include "frame/host_api.h"

namespace qz {

// Thrown inside a plug-in when a suite cannot be had; the render pipeline and the
// entry point turn it into PF_Err_BAD_CALLBACK_PARAM. It never leaves the plug-in.
struct SuiteUnavailable {
  const char* name;
};

class SuiteHandler {
 public:
  explicit SuiteHandler(SPBasicSuite* basic) : basic_(basic) {}
  SuiteHandler(const SuiteHandler&) = delete;
  SuiteHandler& operator=(const SuiteHandler&) = delete;
  ~SuiteHandler() {
    for (int i = count_ - 1; i >= 0; --i)
      if (held_[i].suite) basic_->ReleaseSuite(held_[i].name, held_[i].version);
  }

  // The suite, or nullptr when the host has none by that name and version.
  const void* tryAcquire(const char* name, A_long version) {
    for (int i = 0; i < count_; ++i)
      if (held_[i].suite && held_[i].version == version && std::strcmp(held_[i].name, name) == 0)
        return held_[i].suite;
    if (!basic_ || count_ == kMaxSuites) return nullptr;
    const void* suite = nullptr;
    if (basic_->AcquireSuite(name, version, &suite) != 0 || !suite) return nullptr;
    held_[count_++] = {name, version, suite};
    return suite;
  }

  template <class Suite>
  const Suite& get(const char* name, A_long version) {
    const void* suite = tryAcquire(name, version);
    if (!suite) throw SuiteUnavailable{name};
    return *static_cast<const Suite*>(suite);
  }

  // Releases one suite now; its result is the host's.
  SPErr release(const char* name, A_long version) {
    for (int i = 0; i < count_; ++i)
      if (held_[i].suite && held_[i].version == version && std::strcmp(held_[i].name, name) == 0) {
        held_[i].suite = nullptr;
        return basic_->ReleaseSuite(name, version);
      }
    return PF_Err_NONE;
  }

  const PF_HandleSuite1& handles() { return get<PF_HandleSuite1>(kPFHandleSuite, kPFHandleSuiteVersion1); }
  const PF_ColorParamSuite1& colorParams() {
    return get<PF_ColorParamSuite1>(kPFColorParamSuite, kPFColorParamSuiteVersion1);
  }
  const AEGP_UtilitySuite3& utility() {
    return get<AEGP_UtilitySuite3>(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion3);
  }
  const AEGP_WorldSuite2& aegpWorlds() {
    return get<AEGP_WorldSuite2>(kAEGPWorldSuite, kAEGPWorldSuiteVersion2);
  }

 private:
  static constexpr int kMaxSuites = 16;
  struct Held {
    const char* name = nullptr;
    A_long version = 0;
    const void* suite = nullptr;
  };
  SPBasicSuite* basic_;
  std::array<Held, kMaxSuites> held_{};
  int count_ = 0;
};

}  // namespace qz
