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
#include <vector>

#include "frame/colour.h"
#include "frame/host_api.h"
#include "frame/name_language.h"
#include "frame/sjis.h"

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

// A name in the two languages the host may show: the Japanese as code page 932
// bytes, the English as ASCII. Which of the two is declared is decided at
// parameter setup (frame/name_language.h); the other stays in the table for
// the description the build embeds in the plug-in.
struct ParamNames {
  ParamName japanese{};
  ParamName english{};
  bool cut = false;  // one of them was longer than the host holds and was cut
};

namespace params_detail {
// Copies bytes into a name; true when they had to be cut at the host's limit.
inline bool copyName(ParamName& n, std::string_view bytes) {
  const std::size_t room = n.size() - 1;
  std::memcpy(n.data(), bytes.data(), bytes.size() < room ? bytes.size() : room);
  return bytes.size() > room;
}
// A name from a pattern with one "%d", filled with a decimal counter; a pattern
// without it is the name as it stands.
inline bool formatName(ParamName& n, std::string_view pattern, int counter) {
  const auto at = pattern.find("%d");
  if (at == std::string_view::npos) return copyName(n, pattern);
  char digits[16];
  const int len = std::snprintf(digits, sizeof digits, "%d", counter);
  std::size_t used = 0;
  bool cut = false;
  auto append = [&](std::string_view part) {
    for (char c : part) {
      if (used < n.size() - 1) n[used++] = c;
      else cut = true;
    }
  };
  append(pattern.substr(0, at));
  append(std::string_view(digits, static_cast<std::size_t>(len)));
  append(pattern.substr(at + 2));
  return cut;
}
template <std::size_t N>
std::string_view bytesOf(const SjisText<N>& text) {
  return {text.c_str(), text.size};
}
}  // namespace params_detail

// A Japanese name and its English.
template <std::size_t N>
ParamNames names(const SjisText<N>& japanese, std::string_view english) {
  ParamNames n;
  n.cut = params_detail::copyName(n.japanese, params_detail::bytesOf(japanese));
  n.cut = params_detail::copyName(n.english, english) || n.cut;
  return n;
}
// A name that is ASCII already and reads the same in both languages.
inline ParamNames names(std::string_view ascii) {
  ParamNames n;
  n.cut = params_detail::copyName(n.japanese, ascii);
  params_detail::copyName(n.english, ascii);
  return n;
}
// Numbered names: the same counter fills the "%d" of both patterns.
template <std::size_t N>
ParamNames numberedNames(const SjisText<N>& japanese, std::string_view english, int counter) {
  ParamNames n;
  n.cut = params_detail::formatName(n.japanese, params_detail::bytesOf(japanese), counter);
  n.cut = params_detail::formatName(n.english, english, counter) || n.cut;
  return n;
}
inline ParamNames numberedNames(std::string_view ascii, int counter) {
  ParamNames n;
  n.cut = params_detail::formatName(n.japanese, ascii, counter);
  params_detail::formatName(n.english, ascii, counter);
  return n;
}

struct ParamEntry {
  PF_ParamType kind = PF_Param_GROUP_END;
  ParamNames names{};
  // Checkbox label, or popup entries joined by '|': code page 932 and English.
  // Static storage: the host keeps the pointer.
  const char* text = nullptr;
  const char* englishText = nullptr;
  // What the entry changes, one sentence each in Japanese and English (UTF-8);
  // for the handbook and qzfx, never declared to the host.
  const char* aboutJapanese = nullptr;
  const char* aboutEnglish = nullptr;
  Range valid{0, 0};
  Range slider{0, 0};
  double dflt = 0;
  PF_Pixel8 colour{};
  Field field;
  PixelSize pixels = PixelSize::None;
};

template <class Rec, std::size_t Capacity = 128>
class ParamTable {
 public:
  using Record = Rec;

  ParamTable& intSlider(const ParamNames& names, Range valid, Range slider, int dflt, Field target) {
    auto& e = add(PF_Param_SLIDER, names, target);
    e.valid = valid, e.slider = slider, e.dflt = dflt;
    return *this;
  }
  ParamTable& floatSlider(const ParamNames& names, Range valid, Range slider, double dflt, Field target) {
    auto& e = add(PF_Param_FLOAT_SLIDER, names, target);
    e.valid = valid, e.slider = slider, e.dflt = dflt;
    return *this;
  }
  // `label` is ASCII, the same in both languages, and must have static storage.
  ParamTable& checkbox(const ParamNames& names, const char* label, bool dflt, Field target) {
    auto& e = add(PF_Param_CHECKBOX, names, target);
    e.text = e.englishText = label, e.dflt = dflt ? 1 : 0;
    return *this;
  }
  ParamTable& colour(const ParamNames& names, PF_Pixel8 dflt, Field target) {
    auto& e = add(PF_Param_COLOR, names, target);
    e.colour = dflt;
    e.colour.alpha = 255;
    return *this;
  }
  // Entries that are ASCII and read the same in both languages. Static storage:
  // the host keeps the pointer.
  ParamTable& popup(const ParamNames& names, const char* entries, int dflt, Field target) {
    return popup(names, entries, entries, dflt, target);
  }
  // Entries as code page 932 bytes and in English, one English entry for each
  // Japanese one; both with static storage.
  ParamTable& popup(const ParamNames& names, const char* japaneseEntries, const char* englishEntries, int dflt,
                    Field target) {
    auto& e = add(PF_Param_POPUP, names, target);
    e.text = japaneseEntries, e.englishText = englishEntries, e.dflt = dflt;
    return *this;
  }
  ParamTable& groupStart(const ParamNames& names) {
    add(PF_Param_GROUP_START, names, {});
    return *this;
  }
  ParamTable& groupEnd() {
    add(PF_Param_GROUP_END, {}, {});
    return *this;
  }
  // Marks the entry added last as a size in pixels.
  ParamTable& inPixels(PixelSize axis = PixelSize::Length) {
    lastAdded().pixels = axis;
    return *this;
  }
  // What the entry added last changes: one sentence in Japanese and one in
  // English (UTF-8, static storage).
  ParamTable& about(const char* japanese, const char* english) {
    ParamEntry& e = lastAdded();
    e.aboutJapanese = japanese, e.aboutEnglish = english;
    return *this;
  }

  std::size_t size() const { return count_; }
  const ParamEntry& operator[](std::size_t i) const { return entries_[i]; }
  const ParamEntry* begin() const { return entries_.data(); }
  const ParamEntry* end() const { return entries_.data() + count_; }
  bool overflowed() const { return overflow_; }

 private:
  ParamEntry& lastAdded() { return last_ < count_ ? entries_[last_] : spare_; }
  ParamEntry& add(PF_ParamType kind, const ParamNames& names, Field target) {
    if (count_ == Capacity) {
      overflow_ = true;
      last_ = Capacity;
      return spare_;
    }
    last_ = count_;
    auto& e = entries_[count_++];
    e = ParamEntry{};
    e.kind = kind, e.names = names, e.field = target;
    return e;
  }
  std::array<ParamEntry, Capacity> entries_{};
  ParamEntry spare_{};
  std::size_t last_ = Capacity;  // the entry about() describes; Capacity: the spare
  std::size_t count_ = 0;
  bool overflow_ = false;
};

// A name's bytes up to its terminating zero.
inline std::string_view nameText(const ParamName& n) { return {n.data(), strnlen(n.data(), n.size())}; }

// The entries of a popup's '|'-joined text, for the build's tools.
inline std::vector<std::string_view> popupEntries(const char* joined) {
  std::vector<std::string_view> entries;
  std::string_view rest = joined ? joined : "";
  while (true) {
    const auto bar = rest.find('|');
    entries.push_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) return entries;
    rest.remove_prefix(bar + 1);
  }
}

// Number of choices in a popup's '|'-joined entries.
inline A_short popupChoices(const char* entries) {
  A_short n = 1;
  for (const char* c = entries; c && *c; ++c)
    if (*c == '|') ++n;
  return n;
}

// The definition one table entry declares in the given language, with the
// host's strcpy for the name.
inline void describeEntry(const ParamEntry& e, int index, const PF_InData& in, PF_ParamDef& def,
                          NameLanguage language) {
  const bool english = language == NameLanguage::English;
  const char* text = english ? e.englishText : e.text;
  std::memset(&def, 0, sizeof def);
  def.param_type = e.kind;
  if (e.kind != PF_Param_GROUP_END)
    in.utils->ansi.strcpy(def.name, (english ? e.names.english : e.names.japanese).data());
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
      def.u.bd.u.nameptr = text;
      def.u.bd.value = static_cast<PF_ParamValue>(e.dflt);
      def.u.bd.dephault = static_cast<PF_Boolean>(e.dflt);
      break;
    case PF_Param_COLOR:
      def.u.cd.value = def.u.cd.dephault = e.colour;
      break;
    case PF_Param_POPUP:
      def.u.pd.num_choices = popupChoices(text);
      def.u.pd.dephault = static_cast<A_short>(e.dflt);
      def.u.pd.value = def.u.pd.dephault;
      def.u.pd.u.namesptr = text;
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
