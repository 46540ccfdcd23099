// Which language the parameter names are declared in. The compositing host
// reads names, checkbox labels and popup entries as text in the system's ANSI
// code page: the Shift-JIS bytes read right only where that is 932 (Japanese
// Windows), so every other Windows system gets the English names. The project's
// own host on Linux decodes Shift-JIS and always gets the Japanese.
#pragma once

#include <cstdint>

#if defined(_WIN32)
// Declared here rather than through the system header, which every effect
// would then see with its macros (TRANSPARENT, near, far …).
extern "C" __declspec(dllimport) unsigned int __stdcall GetACP(void);
#endif

namespace qz {

enum class NameLanguage : std::uint8_t { Japanese, English };

// Asked at every parameter setup; the project's own host asks the same
// question to know what a plug-in should have declared.
inline NameLanguage hostNameLanguage() noexcept {
#if defined(_WIN32)
  return GetACP() == 932 ? NameLanguage::Japanese : NameLanguage::English;
#else
  return NameLanguage::Japanese;
#endif
}

}  // namespace qz
