// The project's host: loads QZ plug-ins and runs their commands the way the
// compositing host does, with a fault plan, a call log and a leak report.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/host_api.h"
#include "host/call_log.h"
#include "host/image.h"
#include "host/library.h"
#include "host/param_description.h"
#include "host/pipl_reader.h"

namespace qz::host {

struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Plugin {
 public:
  // Reads and checks the PiPL, reads the parameter description, then loads the
  // library and finds its entry point. Throws LoadError or PiplError naming the
  // file and the fault.
  static std::shared_ptr<Plugin> load(const std::filesystem::path& file);

  const PiplInfo& pipl() const { return pipl_; }
  // What the build says of the parameters, checked against what each
  // instance declares when it is set up (EffectInstance::setUp). Parsed on
  // first use, once for all threads: listing the plug-ins needs none of it.
  // Throws DescriptionError naming the file when it is malformed or describes
  // another effect.
  const ParamDescription& paramDescription() const;
  const std::filesystem::path& file() const { return file_; }
  PF_EntryPointFunc entry() const { return entry_; }
  // "Keying" for "QZ_Keying_01_": the effect name without prefix and version.
  std::string shortName() const;

 private:
  Plugin() = default;
  std::filesystem::path file_;
  PiplInfo pipl_;
  std::vector<std::uint8_t> descriptionBytes_;
  // Not std::call_once: in the MinGW build it hangs when the parse throws.
  mutable std::mutex descriptionMutex_;
  mutable bool descriptionParsed_ = false;
  mutable ParamDescription description_;
  std::unique_ptr<Library> library_;
  PF_EntryPointFunc entry_ = nullptr;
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

// Whether new instances guard and poison what they hand over (tests switch it
// on for every instance they make; see EffectInstance::setBoundaryChecks).
bool boundaryChecksByDefault();
void setBoundaryChecksByDefault(bool on);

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

  // Single commands, as the host sends them.
  PF_Err about(std::string& text);
  PF_Err globalSetup();  // the flag cross-check is done by setUp()
  PF_Err paramsSetup();
  PF_Err send(PF_Cmd cmd);  // a command with no extra record
  PF_Err smartRender(const Image& input, Image& output);
  PF_Err legacyRender(const Image& input, Image& output);

  const Plugin& plugin() const { return *plugin_; }
  const PF_OutData& outData() const;
  PF_OutData& outData();

  // Parameters: index 1 … paramCount() - 1, as declared.
  int paramCount() const;
  const PF_ParamDef& param(int index) const;
  // Values are clamped to the parameter's valid range, as the compositing host does.
  void setSlider(int index, double value);
  void setCheckbox(int index, bool on);
  void setColor(int index, PF_Pixel8 colour);
  void setPopup(int index, int entry);

  // Host behaviour tests can steer.
  CallLog& log();
  const CallLog& log() const;
  FaultPlan& faults();
  void hideSuite(const std::string& name);  // acquisitions of it fail
  void setVersion(A_short major, A_short minor);
  void setOutputRequest(const PF_RenderRequest& request);  // default: the whole input
  void setResultRects(const PF_LRect& result, const PF_LRect& maxResult);  // before pre-render
  void offerInputFormat(PF_PixelFormat format);  // 0: the input's true format
  const PF_RenderRequest& lastLayerRequest() const;
  const PF_PreRenderOutput& lastPreRender() const;
  Leaks leaks() const;  // after the last command

  // With the checks on, the fields of the host's records that no plug-in should
  // read hold poison (pointers that fault when followed), and after each command
  // the host records every record, guard or pixel row the plug-in wrote where it
  // may not.
  void setBoundaryChecks(bool on);
  const std::vector<std::string>& boundaryFaults() const;

  struct Impl;
  // The host state behind the instance, for the host's own tests and benchmarks.
  friend Impl* hostState(EffectInstance& effect);

 private:
  std::shared_ptr<Plugin> plugin_;
  std::unique_ptr<Impl> impl_;
};

EffectInstance::Impl* hostState(EffectInstance& effect);

}  // namespace qz::host
