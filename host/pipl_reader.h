// Reads and checks a plug-in's PiPL resource without running any of its code.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace qz::host {

struct PiplError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PiplInfo {
  std::uint32_t kind = 0;
  std::string name;
  std::string category;
  std::string entryPoint;
  std::string matchName;
  // Version pairs, stored as two 16-bit values, major first.
  struct Version {
    std::uint16_t major = 0, minor = 0;
    bool operator==(const Version&) const = default;
  };
  Version piplVersion;
  Version specVersion;
  std::uint32_t effectVersion = 0;
  std::uint32_t outFlags = 0;
  std::uint32_t outFlags2 = 0;
  bool hasInfoFlags = false;
};

// Parses the bytes and checks that they describe an effect this host can run:
// kind eFKT, an entry point for 64-bit x86, name, match name, category, version
// and flag properties. Throws PiplError naming the fault.
PiplInfo parsePipl(std::span<const std::uint8_t> bytes);

// Whether the PiPL declares the effect safe for renders at once, in the only
// form current compositing hosts count: the threaded-rendering flag in eGL2
// with effect spec version 13.25 or later.
bool declaresConcurrentRenders(const PiplInfo& pipl);

}  // namespace qz::host
