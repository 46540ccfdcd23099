// One declarative parameter table per effect. The same table declares the
// parameters to the host, reads checked-out values back on the smart path and
// reads the parameter array on the legacy path, so the three can never disagree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "colour.h"
#include "host_api.h"
#include "sjis.h"

namespace qz {

using ParamName = std::array<char, PF_MAX_EFFECT_PARAM_NAME_LEN + 1>;

// Where a parameter's value lands in the effect's record: byte offsets of the
// field (and, for colours, of its 16-bit and floating-point forms).
struct Field {
  enum class As : std::uint8_t { Nothing, Int32, Float64, Byte, Colour };
  As as = As::Nothing;
  std::size_t at = 0, at16 = 0, atFloat = 0;
};

namespace params_detail {
template <class Rec, class T>
std::size_t offsetOf(T Rec::*member) {
  static_assert(std::is_standard_layout_v<Rec> && std::is_trivially_copyable_v<Rec>,
                "parameter records hold plain values only");
  static const Rec probe{};
  return static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                  reinterpret_cast<const char*>(&probe));
}
template <class T>
constexpr Field::As storeAs() {
  if constexpr (std::is_same_v<T, std::int32_t>) return Field::As::Int32;
  else if constexpr (std::is_same_v<T, double>) return Field::As::Float64;
  else if constexpr (std::is_same_v<T, std::uint8_t>) return Field::As::Byte;
  else static_assert(sizeof(T) == 0, "parameter fields are int32_t, double or uint8_t");
}
}  // namespace params_detail

// A scalar field of the record.
template <class Rec, class T>
Field field(T Rec::*member) {
  return {params_detail::storeAs<T>(), params_detail::offsetOf(member)};
}
// Element `slot` of an array field of the record.
template <class Rec, class T, std::size_t N>
Field field(T (Rec::*member)[N], int slot) {
  return {params_detail::storeAs<T>(), params_detail::offsetOf(member) + sizeof(T) * static_cast<std::size_t>(slot)};
}
// A colour kept in its three forms.
template <class Rec>
Field colourField(PF_Pixel8 Rec::*c8, PF_Pixel16 Rec::*c16, PF_PixelFloat Rec::*cf) {
  using namespace params_detail;
  return {Field::As::Colour, offsetOf(c8), offsetOf(c16), offsetOf(cf)};
}
template <class Rec, std::size_t N>
Field colourField(PF_Pixel8 (Rec::*c8)[N], PF_Pixel16 (Rec::*c16)[N], PF_PixelFloat (Rec::*cf)[N], int slot) {
  using namespace params_detail;
  const auto s = static_cast<std::size_t>(slot);
  return {Field::As::Colour, offsetOf(c8) + s * sizeof(PF_Pixel8), offsetOf(c16) + s * sizeof(PF_Pixel16),
          offsetOf(cf) + s * sizeof(PF_PixelFloat)};
}

struct Range {
  double min, max;
};

// Whether a value is a size in pixels (a radius, a blur size, a shift, a
// growth), and along which axis: a host rendering at a reduced scale (a
// half-size preview) scales such values with the picture so that the preview
// looks like the full render. `Length` follows both axes.
enum class PixelSize : std::uint8_t { None, Length, X, Y };

struct ParamEntry {
  PF_ParamType kind = PF_Param_GROUP_END;
  ParamName name{};
  const char* text = nullptr;  // checkbox label, or popup entries joined by '|'; static storage
  Range valid{0, 0};
  Range slider{0, 0};
  double dflt = 0;
  PF_Pixel8 colour{};
  Field field;
  PixelSize pixels = PixelSize::None;
};

// Copies bytes into a parameter name, cutting at the host's limit.
inline ParamName makeName(std::string_view bytes) {
  ParamName n{};
  std::memcpy(n.data(), bytes.data(), bytes.size() < n.size() - 1 ? bytes.size() : n.size() - 1);
  return n;
}
template <std::size_t N>
ParamName makeName(const SjisText<N>& text) {
  return makeName(std::string_view(text.c_str(), text.size));
}
// A name from a pattern with one "%d", filled with a decimal counter.
template <std::size_t N>
ParamName numberedName(const SjisText<N>& pattern, int counter) {
  ParamName n{};
  std::size_t used = 0;
  auto append = [&](std::string_view part) {
    for (char c : part)
      if (used < n.size() - 1) n[used++] = c;
  };
  const std::string_view p(pattern.c_str(), pattern.size);
  const auto at = p.find("%d");
  if (at == std::string_view::npos) {
    append(p);
    return n;
  }
  char digits[16];
  const int len = std::snprintf(digits, sizeof digits, "%d", counter);
  append(p.substr(0, at));
  append(std::string_view(digits, static_cast<std::size_t>(len)));
  append(p.substr(at + 2));
  return n;
}

template <class Rec, std::size_t Capacity = 128>
class ParamTable {
 public:
  using Record = Rec;

  ParamTable& intSlider(ParamName name, Range valid, Range slider, int dflt, Field target) {
    auto& e = add(PF_Param_SLIDER, name, target);
    e.valid = valid, e.slider = slider, e.dflt = dflt;
    return *this;
  }
  ParamTable& floatSlider(ParamName name, Range valid, Range slider, double dflt, Field target) {
    auto& e = add(PF_Param_FLOAT_SLIDER, name, target);
    e.valid = valid, e.slider = slider, e.dflt = dflt;
    return *this;
  }
  ParamTable& checkbox(ParamName name, const char* label, bool dflt, Field target) {
    auto& e = add(PF_Param_CHECKBOX, name, target);
    e.text = label, e.dflt = dflt ? 1 : 0;
    return *this;
  }
  ParamTable& colour(ParamName name, PF_Pixel8 dflt, Field target) {
    auto& e = add(PF_Param_COLOR, name, target);
    e.colour = dflt;
    e.colour.alpha = 255;
    return *this;
  }
  // `entries` must have static storage: the host keeps the pointer.
  ParamTable& popup(ParamName name, const char* entries, int dflt, Field target) {
    auto& e = add(PF_Param_POPUP, name, target);
    e.text = entries, e.dflt = dflt;
    return *this;
  }
  ParamTable& groupStart(ParamName name) {
    add(PF_Param_GROUP_START, name, {});
    return *this;
  }
  ParamTable& groupEnd() {
    add(PF_Param_GROUP_END, {}, {});
    return *this;
  }
  // Marks the entry added last as a size in pixels.
  ParamTable& inPixels(PixelSize axis = PixelSize::Length) {
    if (count_ > 0 && !overflow_) entries_[count_ - 1].pixels = axis;
    return *this;
  }

  std::size_t size() const { return count_; }
  const ParamEntry& operator[](std::size_t i) const { return entries_[i]; }
  const ParamEntry* begin() const { return entries_.data(); }
  const ParamEntry* end() const { return entries_.data() + count_; }
  bool overflowed() const { return overflow_; }

 private:
  ParamEntry& add(PF_ParamType kind, ParamName name, Field target) {
    if (count_ == Capacity) {
      overflow_ = true;
      return spare_;
    }
    auto& e = entries_[count_++];
    e = ParamEntry{};
    e.kind = kind, e.name = name, e.field = target;
    return e;
  }
  std::array<ParamEntry, Capacity> entries_{};
  ParamEntry spare_{};
  std::size_t count_ = 0;
  bool overflow_ = false;
};

// Number of choices in a popup's '|'-joined entries.
inline A_short popupChoices(const char* entries) {
  A_short n = 1;
  for (const char* c = entries; c && *c; ++c)
    if (*c == '|') ++n;
  return n;
}

// The definition one table entry declares, with the host's strcpy for the name.
inline void describeEntry(const ParamEntry& e, int index, const PF_InData& in, PF_ParamDef& def) {
  std::memset(&def, 0, sizeof def);
  def.param_type = e.kind;
  if (e.kind != PF_Param_GROUP_END) in.utils->ansi.strcpy(def.name, e.name.data());
  switch (e.kind) {
    case PF_Param_SLIDER:
      def.u.sd.valid_min = static_cast<PF_ParamValue>(e.valid.min);
      def.u.sd.valid_max = static_cast<PF_ParamValue>(e.valid.max);
      def.u.sd.slider_min = static_cast<PF_ParamValue>(e.slider.min);
      def.u.sd.slider_max = static_cast<PF_ParamValue>(e.slider.max);
      def.u.sd.value = def.u.sd.dephault = static_cast<PF_ParamValue>(e.dflt);
      break;
    case PF_Param_FLOAT_SLIDER:
      def.u.fs_d.valid_min = static_cast<PF_FpShort>(e.valid.min);
      def.u.fs_d.valid_max = static_cast<PF_FpShort>(e.valid.max);
      def.u.fs_d.slider_min = static_cast<PF_FpShort>(e.slider.min);
      def.u.fs_d.slider_max = static_cast<PF_FpShort>(e.slider.max);
      def.u.fs_d.value = e.dflt;
      def.u.fs_d.dephault = static_cast<PF_FpShort>(e.dflt);
      def.u.fs_d.precision = 1;
      def.u.fs_d.curve_tolerance = 0.05f;
      break;
    case PF_Param_CHECKBOX:
      def.u.bd.u.nameptr = e.text;
      def.u.bd.value = static_cast<PF_ParamValue>(e.dflt);
      def.u.bd.dephault = static_cast<PF_Boolean>(e.dflt);
      break;
    case PF_Param_COLOR:
      def.u.cd.value = def.u.cd.dephault = e.colour;
      break;
    case PF_Param_POPUP:
      def.u.pd.num_choices = popupChoices(e.text);
      def.u.pd.dephault = static_cast<A_short>(e.dflt);
      def.u.pd.value = def.u.pd.dephault;
      def.u.pd.u.namesptr = e.text;
      break;
    case PF_Param_GROUP_START:
      def.flags = PF_ParamFlag_START_COLLAPSED;
      break;
    default:
      break;
  }
  def.uu.id = index;
}

// Stores one value into the record as the table says. `fp` is the host's
// floating-point form of a colour, or nullptr on the legacy path.
inline void storeValue(const ParamEntry& e, const PF_ParamDef& def, void* record, const PF_PixelFloat* fp) {
  auto* base = static_cast<unsigned char*>(record);
  auto put = [&](std::size_t at, const auto& v) { std::memcpy(base + at, &v, sizeof v); };
  double value = 0;
  switch (e.kind) {
    case PF_Param_SLIDER: value = def.u.sd.value; break;
    case PF_Param_FLOAT_SLIDER: value = def.u.fs_d.value; break;
    case PF_Param_CHECKBOX: value = def.u.bd.value != 0 ? 1 : 0; break;
    case PF_Param_POPUP: value = def.u.pd.value; break;
    default: break;
  }
  switch (e.field.as) {
    case Field::As::Int32: put(e.field.at, static_cast<std::int32_t>(value)); break;
    case Field::As::Float64: put(e.field.at, value); break;
    case Field::As::Byte: put(e.field.at, static_cast<std::uint8_t>(value)); break;
    case Field::As::Colour:
      put(e.field.at, def.u.cd.value);
      put(e.field.at16, convert8To16(def.u.cd.value));
      if (fp) put(e.field.atFloat, *fp);
      break;
    case Field::As::Nothing: break;
  }
}

}  // namespace qz
