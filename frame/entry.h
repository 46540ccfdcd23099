// The plug-in's one export and the commands the frame answers itself.
#pragma once

#include <cstring>

#include "frame/host_api.h"
#include "frame/host_error.h"
#include "frame/kept_memory.h"
#include "frame/pipeline.h"
#include "frame/pipl.h"

namespace qz {

// Answers the host's commands for one effect type, which is a template argument, so each plug-in
// gets its own instantiation. QZ_PLUGIN defines the exported entry point, which hands every call
// to dispatch; that picks the handler by command and turns exceptions into error codes. About
// text, version, flags and parameter setup are answered here, while rendering goes on to the
// pipeline. With QZ_PIPL_RC_GENERATOR defined, the same macro yields a main function that writes
// the PiPL out as text.
inline constexpr const char* kMakerNotice = "QZ Effects - tools for flat-colour animation artwork.";

template <class Effect>
PF_Err about(PF_InData* in, PF_OutData* out) {
  char name[64] = {};
  // A string_view need not end in a zero, so its bytes are copied into a zeroed buffer, at most 63
  // of them, which leaves a terminator for %s. A name of 16 characters gives n = 16.
  const auto n = Effect::name.size() < sizeof name - 1 ? Effect::name.size() : sizeof name - 1;
  std::memcpy(name, Effect::name.data(), n);
  in->utils->ansi.sprintf(out->return_msg, "%s\r\n%s", name, kMakerNotice);
  return PF_Err_NONE;
}

// The host expects these values to agree with those in the PiPL, so they come from the pipl
// constants and are not written out again here.
inline PF_Err globalSetup(PF_OutData* out) {
  out->my_version = pipl::kMyVersion;
  out->out_flags = static_cast<PF_OutFlags>(pipl::kOutFlags);
  out->out_flags2 = static_cast<PF_OutFlags2>(pipl::kOutFlags2);
  return PF_Err_NONE;
}

template <class Effect>
PF_Err paramsSetup(PF_InData* in, PF_OutData* out) {
  const auto table = tableOf<Effect>();
  const NameLanguage language = hostNameLanguage();
  PF_ParamIndex index = 1;
  for (const ParamEntry& entry : table) {
    PF_ParamDef def;
    describeEntry(entry, index, *in, def, language);
    if (const PF_Err err = in->inter.add_param(in->effect_ref, -1, &def)) return err;
    ++index;
  }
  out->num_params = index;
  return PF_Err_NONE;
}

template <class Effect>
PF_Err dispatch(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output,
                void* extra) noexcept {
  return hostErrorOf([&]() -> PF_Err {
    switch (cmd) {
      case PF_Cmd_ABOUT: return about<Effect>(in, out);
      case PF_Cmd_GLOBAL_SETUP: return globalSetup(out);
      case PF_Cmd_PARAMS_SETUP: return paramsSetup<Effect>(in, out);
      case PF_Cmd_RENDER: return legacyRender<Effect>(in, out, params, output);
      case PF_Cmd_SMART_PRE_RENDER:
        return smartPreRender<Effect>(in, out, static_cast<PF_PreRenderExtra*>(extra));
      case PF_Cmd_SMART_RENDER: return smartRender<Effect>(in, out, static_cast<PF_SmartRenderExtra*>(extra));
      // An instance removed, or the plug-in about to be unloaded: nothing is kept for renders to come.
      case PF_Cmd_SEQUENCE_SETDOWN:
      case PF_Cmd_GLOBAL_SETDOWN: KeptMemory::instance().clear(); return PF_Err_NONE;
      default: return PF_Err_NONE;
    }
  });
}

}  // namespace qz

// On ELF systems the PiPL travels in a section of its own that the host reads
// from the file; on Windows it is a real resource made from the same bytes.
#if defined(__ELF__)
#define QZ_PIPL_SECTION(Effect)                                                                         \
  extern "C" [[gnu::used, gnu::section(".pipl")]] constinit const std::array<std::uint8_t,                        \
                                                                     ::qz::pipl::totalSize(Effect::name)> \
      qz_pipl_resource = ::qz::pipl::build<::qz::pipl::totalSize(Effect::name)>(Effect::name);
#else
#define QZ_PIPL_SECTION(Effect)
#endif

#if defined(QZ_PIPL_RC_GENERATOR)
// Built as a small program, a plug-in source prints its PiPL as a resource
// script instead: the Windows build links that resource into the library.
#include <cstdio>
#include <vector>
#define QZ_PLUGIN(Effect)                                                                     \
  int main(int argc, char** argv) {                                                           \
    std::FILE* out = argc > 1 ? std::fopen(argv[1], "w") : nullptr;                          \
    if (!out) return 1;                                                                       \
    std::vector<std::uint8_t> bytes;                                                          \
    ::qz::pipl::write(bytes, Effect::name);                                                   \
    std::fprintf(out, "LANGUAGE 0x09, 0x01\n16000 PIPL\nBEGIN\n");                           \
    for (std::size_t i = 0; i < bytes.size(); i += 2)                                         \
      std::fprintf(out, "  0x%02X%02X%s\n", bytes[i + 1], bytes[i], i + 2 < bytes.size() ? "," : ""); \
    std::fprintf(out, "END\n");                                                               \
    return std::fclose(out) == 0 ? 0 : 1;                                                     \
  }
#elif defined(QZ_PARAMS_GENERATOR)
// Built as a small program, a plug-in source writes its parameter description
// instead, through the writeParamDescription<Effect> of cmake/params_gen.cpp.
#define QZ_PLUGIN(Effect) \
  int main(int argc, char** argv) { return writeParamDescription<Effect>(argc, argv); }
#else
// Defines the plug-in's one export for an effect type.
#define QZ_PLUGIN(Effect)                                                                                \
  QZ_PIPL_SECTION(Effect)                                                                               \
  QZ_ENTRY_EXPORT PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,           \
                                        PF_ParamDef* params[], PF_LayerDef* output, void* extra) {      \
    return ::qz::dispatch<Effect>(cmd, in_data, out_data, params, output, extra);                       \
  }
#endif
