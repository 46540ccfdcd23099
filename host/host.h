// The project's host: loads QZ plug-ins and runs their commands the way the
// compositing host does, with a leak report. Whatever watches the commands
// (the checks of check/: call log, fault plan, boundary checks) attaches
// through watch.h.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <span>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/host_api.h"
#include "host/image.h"
#include "host/library.h"
#include "host/param_description.h"
#include "host/pipl_reader.h"
#include "host/watch.h"

namespace qz::host {

struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The turn-taking of one loaded library's renders (render_gate.h).
struct RenderGate;

class Plugin {
 public:
  // Reads and checks the PiPL, reads the parameter description, then loads the
  // library and finds its entry point. Throws LoadError or PiplError naming the
  // file and the fault.
  static std::shared_ptr<Plugin> load(const std::filesystem::path& file);
  // An effect linked into the calling program, described by its PiPL bytes as
  // a file's would be (plugin_in_process.cpp). `label` stands for the file in
  // messages. Throws PiplError.
  static std::shared_ptr<Plugin> inProcess(PF_EntryPointFunc entry, std::span<const std::uint8_t> pipl,
                                           const std::string& label);

  const PiplInfo& pipl() const { return pipl_; }
  // What the build says of the parameters, checked against what each
  // instance declares when it is set up (EffectInstance::setUp). Parsed on
  // first use, once for all threads: listing the plug-ins needs none of it.
  // Throws DescriptionError naming the file when it is malformed or describes
  // another effect.
  const ParamDescription& paramDescription() const;
  const std::filesystem::path& file() const { return file_; }
  PF_EntryPointFunc entry() const { return entry_; }
  // Whether the effect is code of this program (inProcess), not a library file.
  bool linkedIn() const { return linkedIn_; }
  // "Keying" for "QZ_Keying_01_": the effect name without prefix and version.
  std::string shortName() const;

  // Whether the host lets renders of this plug-in run at once, as current
  // compositing hosts do for one whose PiPL sets the threaded-rendering flag
  // with effect spec version 13.25 or later. The renders of any other are
  // taken one at a time, over all its instances.
  bool rendersConcurrently() const { return concurrent_; }
  // Renders of this library under way now, and the most there were at once
  // since it was loaded, counted over every instance of it (and every Plugin
  // that loaded the same file).
  int rendersInFlight() const;
  int mostRendersAtOnce() const;

 private:
  friend class RenderTurn;
  friend class EffectInstance;
  Plugin() = default;
  std::filesystem::path file_;
  PiplInfo pipl_;
  bool linkedIn_ = false;
  std::vector<std::uint8_t> descriptionBytes_;
  // Not std::call_once: in the MinGW build it hangs when the parse throws.
  mutable std::mutex descriptionMutex_;
  mutable bool descriptionParsed_ = false;
  mutable ParamDescription description_;
  std::unique_ptr<Library> library_;
  PF_EntryPointFunc entry_ = nullptr;
  bool concurrent_ = false;
  std::shared_ptr<RenderGate> gate_;
  // Instances that had global setup and are still there: after the last one
  // the plug-in gets global set-down, as before the host unloads it.
  std::atomic<int> setUpInstances_{0};
};

// The plug-in files of a folder, sorted by name.
std::vector<std::filesystem::path> findPlugins(const std::filesystem::path& folder);

// What a plug-in left behind after a command.
struct Leaks {
  int handles = 0;        // handles not disposed of (the host disposes of pre-render data itself)
  int lockedHandles = 0;  // handles still locked
  int worlds = 0;         // scratch worlds not disposed of
  int suites = 0;         // suite acquisitions not released
  int layers = 0;         // input pixels not checked in
  bool any() const { return handles || lockedHandles || worlds || suites || layers; }
  std::string describe() const;
};

// The values of an instance's parameters, index 1 … count() - 1 as declared
// (0 is the input layer): the instance's own, or a copy of them for one
// render, as the compositing host renders each frame with the values its
// parameters have at that frame's time. Changing a copy leaves the instance's
// values alone.
class ParamValues {
 public:
  int count() const { return static_cast<int>(defs_.size()); }
  const PF_ParamDef& param(int index) const;
  // Values are clamped to the parameter's valid range, as the compositing host does.
  void setSlider(int index, double value);
  void setCheckbox(int index, bool on);
  void setColor(int index, PF_Pixel8 colour);
  void setPopup(int index, int entry);

 private:
  friend struct ParamDeclarations;
  PF_ParamDef& ofKind(int index, PF_ParamType kind, const char* what);
  std::vector<PF_ParamDef> defs_;
};

class EffectInstance {
 public:
  explicit EffectInstance(std::shared_ptr<Plugin> plugin);
  ~EffectInstance();
  EffectInstance(const EffectInstance&) = delete;
  EffectInstance& operator=(const EffectInstance&) = delete;

  // Global setup then parameter setup; throws HostError when either fails, the
  // flags global setup writes disagree with the PiPL or the parameters declared
  // disagree with the plug-in's parameter description, DescriptionError when
  // that description is malformed.
  void setUp();

  // Single commands, as the host sends them. An instance that had global
  // setup gets sequence set-down when it goes (the host's instance is removed),
  // and the plug-in's last such instance global set-down after it.
  PF_Err about(std::string& text);
  PF_Err globalSetup();  // the flag cross-check is done by setUp()
  PF_Err paramsSetup();
  PF_Err send(PF_Cmd cmd);  // a command with no extra record
  // Renders may be called from several threads at once: the host overlaps
  // them where the plug-in allows it (Plugin::rendersConcurrently) and takes
  // them in turn where it does not. Each render gets its own out data, copied
  // from outData() as it starts; `message`, when given, receives what the
  // plug-in left in that copy's return_msg.
  PF_Err smartRender(const Image& input, Image& output, std::string* message = nullptr);
  PF_Err legacyRender(const Image& input, Image& output, std::string* message = nullptr);
  // The same with parameter values of the render's own (from paramValues()).
  PF_Err smartRender(const Image& input, Image& output, const ParamValues& values, std::string* message = nullptr);
  PF_Err legacyRender(const Image& input, Image& output, const ParamValues& values, std::string* message = nullptr);

  const Plugin& plugin() const { return *plugin_; }
  // The out data of the commands other than renders, which the plug-in keeps
  // from one to the next; after a render, that render's (of the last to end).
  // Read and written between commands only.
  const PF_OutData& outData() const;
  PF_OutData& outData();

  // Parameters: index 1 … paramCount() - 1, as declared. Set between renders,
  // not while one is under way (a render of its own values takes a copy).
  int paramCount() const;
  const PF_ParamDef& param(int index) const;
  // Values are clamped to the parameter's valid range, as the compositing host does.
  void setSlider(int index, double value);
  void setCheckbox(int index, bool on);
  void setColor(int index, PF_Pixel8 colour);
  void setPopup(int index, int entry);
  // A copy of the values as they are now.
  ParamValues paramValues() const;

  // The most renders of the plug-in that were under way at once while one of
  // this instance's was (itself included), over the renders that have ended:
  // 1 where the host took them one at a time, 0 before the first.
  int mostRendersAtOnce() const;

  // Who watches the commands (watch.h), or nothing; at first what
  // watchNewInstances says. Set between commands, and set again when the
  // watch's checksRecords() changes: the out data the plug-in keeps is then
  // poisoned or cleared to match.
  void setWatch(std::shared_ptr<Watch> watch);
  Watch* watch() const;

  // Host behaviour tests can steer, between commands.
  void hideSuite(const std::string& name);  // acquisitions of it fail
  void setVersion(A_short major, A_short minor);
  void setOutputRequest(const PF_RenderRequest& request);  // default: the whole input
  void setResultRects(const PF_LRect& result, const PF_LRect& maxResult);  // before pre-render
  void offerInputFormat(PF_PixelFormat format);  // 0: the input's true format
  const PF_RenderRequest& lastLayerRequest() const;
  const PF_PreRenderOutput& lastPreRender() const;
  Leaks leaks() const;  // left by the commands that have ended (layers: by the last render)

  struct Impl;
  // The host state behind the instance (context.h), for the host's own tests
  // and benchmarks.
  friend Impl* hostState(EffectInstance& effect);

 private:
  std::shared_ptr<Plugin> plugin_;
  std::unique_ptr<Impl> impl_;
  bool globallySetUp_ = false;
};

}  // namespace qz::host
