/*
 * Passes typed reads and writes on to the host's property suite and turns its status codes into
 * C++ results. The set methods go through must, which throws on a refusal, while the offer methods
 * drop the status. Reads report a failure as an empty optional, or as null for a pointer, and
 * leave it to the caller to choose a default or fail.
 */
#include "ofx/properties.h"

#include "ofx/failure.h"

namespace qz::ofx {
namespace {

// Running out of memory keeps its own status; every other refusal, such as kOfxStatErrBadIndex, is
// reported as a missing host feature.
void must(OfxStatus status, const char* name) {
  if (status != kOfxStatOK)
    throw Failure(status == kOfxStatErrMemory ? status : kOfxStatErrMissingHostFeature,
                  std::string("the host refused the property ") + name);
}

}  // namespace

void Properties::setString(const char* name, const std::string& value, int index) {
  must(suite_->propSetString(set_, name, index, value.c_str()), name);
}

// Each value is a separate host call, so a refusal at index 2 leaves 0 and 1 already set. An empty
// list makes no call and leaves the property as it was.
void Properties::setStrings(const char* name, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) setString(name, values[i], static_cast<int>(i));
}

void Properties::setInt(const char* name, int value, int index) { must(suite_->propSetInt(set_, name, index, value), name); }

void Properties::setDouble(const char* name, double value, int index) {
  must(suite_->propSetDouble(set_, name, index, value), name);
}

void Properties::setDoubles(const char* name, std::initializer_list<double> values) {
  int i = 0;
  for (const double v : values) setDouble(name, v, i++);
}

void Properties::setPointer(const char* name, void* value) { must(suite_->propSetPointer(set_, name, 0, value), name); }

void Properties::offerString(const char* name, const std::string& value) noexcept {
  suite_->propSetString(set_, name, 0, value.c_str());
}
void Properties::offerInt(const char* name, int value, int index) noexcept {
  suite_->propSetInt(set_, name, index, value);
}
void Properties::offerDouble(const char* name, double value, int index) noexcept {
  suite_->propSetDouble(set_, name, index, value);
}

std::optional<std::string> Properties::string(const char* name, int index) const {
  char* value = nullptr;
  // A null pointer counts as missing even when the status is OK, since std::string cannot be built
  // from null. An empty string is still a value.
  if (suite_->propGetString(set_, name, index, &value) != kOfxStatOK || !value) return std::nullopt;
  return std::string(value);
}

std::optional<int> Properties::integer(const char* name, int index) const {
  int value = 0;
  if (suite_->propGetInt(set_, name, index, &value) != kOfxStatOK) return std::nullopt;
  return value;
}

std::optional<double> Properties::number(const char* name, int index) const {
  double value = 0;
  if (suite_->propGetDouble(set_, name, index, &value) != kOfxStatOK) return std::nullopt;
  return value;
}

// All four values come from one call, and a failed call yields none of them, even if the host
// filled in some.
std::optional<std::array<int, 4>> Properties::ints4(const char* name) const {
  std::array<int, 4> v{};
  if (suite_->propGetIntN(set_, name, 4, v.data()) != kOfxStatOK) return std::nullopt;
  return v;
}

std::optional<std::array<double, 4>> Properties::doubles4(const char* name) const {
  std::array<double, 4> v{};
  if (suite_->propGetDoubleN(set_, name, 4, v.data()) != kOfxStatOK) return std::nullopt;
  return v;
}

// A stored null and a failed read look the same to the caller.
void* Properties::pointer(const char* name) const {
  void* value = nullptr;
  if (suite_->propGetPointer(set_, name, 0, &value) != kOfxStatOK) return nullptr;
  return value;
}

}  // namespace qz::ofx
