/*
 * Asks the host for its four suites by name and version, and wraps the message suite so that
 * callers can post or clear an error without checking for it first.
 */
#include "ofx/suites.h"

namespace qz::ofx {

Suites fetchSuites(const OfxHost& host) {
  Suites s;
  // A host without a fetch function yields all null pointers, so complete() is false.
  if (!host.fetchSuite) return s;
  auto fetch = [&](const char* name, int version) { return host.fetchSuite(host.host, name, version); };
  // The fetched pointers are cast unchecked, so each version number must match the struct's V1 or
  // V2.
  s.property = static_cast<const OfxPropertySuiteV1*>(fetch(suite::kProperty, 1));
  s.imageEffect = static_cast<const OfxImageEffectSuiteV1*>(fetch(suite::kImageEffect, 1));
  s.parameter = static_cast<const OfxParameterSuiteV1*>(fetch(suite::kParameter, 1));
  s.message = static_cast<const OfxMessageSuiteV2*>(fetch(suite::kMessage, 2));
  return s;
}

void showError(const Suites& suites, OfxImageEffectHandle instance, const char* text) noexcept {
  // The text goes in as an argument, never as the format.
  if (suites.message && suites.message->setPersistentMessage && instance)
    suites.message->setPersistentMessage(instance, value::kMessageError, "", "%s", text);
}

void clearError(const Suites& suites, OfxImageEffectHandle instance) noexcept {
  if (suites.message && suites.message->clearPersistentMessage && instance)
    suites.message->clearPersistentMessage(instance);
}

}  // namespace qz::ofx
