// The host's suites a plug-in of the bundle calls, fetched once at load.
#pragma once

#include "ofx/ofx_api.h"

namespace qz::ofx {

struct Suites {
  const OfxPropertySuiteV1* property = nullptr;
  const OfxImageEffectSuiteV1* imageEffect = nullptr;
  const OfxParameterSuiteV1* parameter = nullptr;
  // Optional, and only version 2, whose messages stay on the instance: a
  // version 1 message is a dialog, which renders on other threads must not
  // raise. Without it failures are status codes only.
  const OfxMessageSuiteV2* message = nullptr;

  // Whether every suite the bundle cannot work without is there.
  bool complete() const { return property && imageEffect && parameter; }
};

Suites fetchSuites(const OfxHost& host);

// An error the user should see on the instance until it renders again. Does
// nothing where the host has no message suite; never throws.
void showError(const Suites& suites, OfxImageEffectHandle instance, const char* text) noexcept;
void clearError(const Suites& suites, OfxImageEffectHandle instance) noexcept;

}  // namespace qz::ofx
