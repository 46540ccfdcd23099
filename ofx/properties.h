// A property set of the host with the suite that reads and writes it. Values
// the bundle cannot do without throw Failure when missing; hints a host may
// not know are set with `offer`, which ignores a refusal.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "ofx/ofx_api.h"

namespace qz::ofx {

class Properties {
 public:
  Properties(const OfxPropertySuiteV1& suite, OfxPropertySetHandle set) : suite_(&suite), set_(set) {}

  void setString(const char* name, const std::string& value, int index = 0);
  void setStrings(const char* name, const std::vector<std::string>& values);
  void setInt(const char* name, int value, int index = 0);
  void setDouble(const char* name, double value, int index = 0);
  void setDoubles(const char* name, std::initializer_list<double> values);
  void setPointer(const char* name, void* value);

  // The same, for properties that only some hosts know.
  void offerString(const char* name, const std::string& value) noexcept;
  void offerInt(const char* name, int value, int index = 0) noexcept;
  void offerDouble(const char* name, double value, int index = 0) noexcept;

  // Strings are copied: the host's own are valid only until the next call.
  std::optional<std::string> string(const char* name, int index = 0) const;
  std::optional<int> integer(const char* name, int index = 0) const;
  std::optional<double> number(const char* name, int index = 0) const;
  std::optional<std::array<int, 4>> ints4(const char* name) const;
  std::optional<std::array<double, 4>> doubles4(const char* name) const;
  void* pointer(const char* name) const;

  OfxPropertySetHandle handle() const { return set_; }

 private:
  const OfxPropertySuiteV1* suite_;
  OfxPropertySetHandle set_;
};

}  // namespace qz::ofx
