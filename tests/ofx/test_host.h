// An OpenFX host of the tests' own: it loads a bundle's binary as hosts do
// (the library, OfxGetNumberOfPlugins / OfxGetPlugin, setHost, then the
// actions) and keeps the property sets, parameters, clips and images a host
// keeps. It is strict where a plug-in could err unseen: a property it does
// not know or of the wrong type is refused and recorded, a stale handle is
// refused, and every image fetched is counted until released.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/library.h"
#include "ofx/ofx_api.h"

namespace qz::ofxtest {

enum class PropType { Int, Double, String, Pointer };

struct Property {
  PropType type = PropType::Int;
  std::vector<int> ints;
  std::vector<double> doubles;
  std::vector<std::string> strings;
  std::vector<void*> pointers;
  int dimension() const;
};

class PropertySet {
 public:
  explicit PropertySet(std::string what);
  ~PropertySet();
  PropertySet(const PropertySet&) = delete;
  PropertySet& operator=(const PropertySet&) = delete;

  OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
  static PropertySet* from(OfxPropertySetHandle h);  // null for a handle that is none of ours (or gone)

  void setInts(const std::string& name, std::vector<int> v);
  void setDoubles(const std::string& name, std::vector<double> v);
  void setStrings(const std::string& name, std::vector<std::string> v);
  void setPointer(const std::string& name, void* v);
  const Property* find(const std::string& name) const;
  std::optional<int> intAt(const std::string& name, int index = 0) const;
  std::optional<double> doubleAt(const std::string& name, int index = 0) const;
  std::optional<std::string> stringAt(const std::string& name, int index = 0) const;
  std::vector<std::string> strings(const std::string& name) const;
  std::vector<double> doubles(const std::string& name) const;
  std::vector<int> ints(const std::string& name) const;

  std::string what;
  std::map<std::string, Property> values;
  mutable std::mutex lock;
};

struct ParamObject {
  ParamObject(std::string type, std::string name);
  ~ParamObject();
  std::string type, name;
  PropertySet props;
  // Every kind's value as doubles (integers, booleans and choices too): the
  // value now, which paramGetValue gives.
  std::vector<double> value;
  // Animation: the value from each key's time on, until the next key. Where
  // there are keys, paramGetValueAtTime gives the value they hold at that
  // time (before the first key, the first key's); where there are none, `value`.
  std::map<double, std::vector<double>> keys;
  const std::vector<double>& valueAt(double time) const;
};

struct ParamSetObject {
  ParamSetObject();
  ~ParamSetObject();
  PropertySet props;
  std::vector<std::unique_ptr<ParamObject>> params;  // in declaration order
  ParamObject* find(const std::string& name) const;
};

// An image a test hands to a clip: RGBA samples, rows bottom-up with the
// byte step given (negative: stored top-down), bounds anywhere.
struct TestImage {
  TestImage(int x1, int y1, int x2, int y2, std::string depth, bool topDown, int padding = 12);
  std::string depth;       // "OfxBitDepthByte" ...
  std::string components = "OfxImageComponentRGBA";
  std::string premultiplication = "OfxImageAlphaUnPremultiplied";
  OfxRectI bounds;
  std::optional<OfxRectI> rod;  // the image's region of definition; the bounds when not set
  int rowBytes = 0;
  std::vector<unsigned char> storage;
  unsigned char* data = nullptr;  // pixel (x1, y1)
  int bytesPerSample() const;
  int componentCount() const;
  unsigned char* pixel(int x, int y);
  const unsigned char* pixel(int x, int y) const;
};

struct ClipObject {
  explicit ClipObject(std::string name);
  ~ClipObject();
  std::string name;
  PropertySet props;
  TestImage* image = nullptr;  // an instance's clip: what clipGetImage hands out
  std::atomic<double> scale{1};  // of the action under way: images are at it, regions of definition in canonical units
};

struct EffectObject {
  explicit EffectObject(std::string what);
  ~EffectObject();
  PropertySet props;
  ParamSetObject params;
  std::vector<std::unique_ptr<ClipObject>> clips;
  ClipObject* clip(const std::string& name) const;
  OfxImageEffectHandle handle() { return reinterpret_cast<OfxImageEffectHandle>(this); }
};

struct Message {
  std::string type, id, text;
  bool persistent = false;
};

// What the host offers; tests take suites away to see the plug-in refuse.
struct HostOptions {
  bool propertySuite = true, imageEffectSuite = true, parameterSuite = true;
  int messageSuiteVersion = 2;  // 0: none
};

class LoadedBundle {
 public:
  // The bundle folder (NAME.ofx.bundle); its binary for this system is loaded.
  // Like a host, the tests keep it loaded until the process ends.
  explicit LoadedBundle(const std::filesystem::path& bundle);
  int count() const;
  OfxPlugin* plugin(int nth) const;
  static const char* archFolder();

 private:
  friend class TestHost;
  std::unique_ptr<host::Library> library_;
  OfxStatus (*setHost_)(const OfxHost*) = nullptr;
  int (*count_)() = nullptr;
  OfxPlugin* (*plugin_)(int) = nullptr;
};

class TestHost;

class TestInstance {
 public:
  ~TestInstance();  // sends DestroyInstance
  TestInstance(const TestInstance&) = delete;
  TestInstance& operator=(const TestInstance&) = delete;

  EffectObject& effect() { return *effect_; }
  ParamObject& param(const std::string& name);
  ParamObject& paramAt(std::size_t nth);  // in declaration order
  void setSource(TestImage* image);
  void setOutput(TestImage* image);

  OfxStatus clipPreferences(PropertySet& out);
  OfxStatus regionsOfInterest(const OfxRectD& wanted, double scale, PropertySet& out);
  // `output`, where given, is this call's output image instead of the clip's
  // (concurrent renders of one instance each write their own).
  OfxStatus render(const OfxRectI& window, double scale = 1, OfxTime time = 0, TestImage* output = nullptr);
  OfxStatus destroy();
  bool destroyed() const { return destroyed_; }

 private:
  friend class TestHost;
  TestInstance(TestHost& host, std::unique_ptr<EffectObject> effect);
  TestHost& host_;
  std::unique_ptr<EffectObject> effect_;
  bool destroyed_ = false;
};

class TestHost {
 public:
  TestHost(const LoadedBundle& bundle, int nth, HostOptions options = {});
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  OfxPlugin& plugin() { return *plugin_; }
  // The actions of a plug-in's life, in the order hosts send them.
  OfxStatus load();
  OfxStatus describe();
  OfxStatus describeInContext(const std::string& context);
  // Load, describe and describe in the context, each expected to succeed.
  bool prepare(const std::string& context = "OfxImageEffectContextFilter");
  std::unique_ptr<TestInstance> createInstance(const std::string& context, OfxStatus& status);
  OfxStatus unload();

  const EffectObject& descriptor() const { return *descriptor_; }
  const EffectObject& contextDescriptor(const std::string& context) const;

  OfxStatus call(const char* action, const void* handle, PropertySet* in, PropertySet* out);

  // What the plug-in did that a host would refuse or should hear of.
  std::vector<std::string> refusals() const;
  std::vector<Message> messages() const;
  std::vector<Message> persistentMessages(const EffectObject& effect) const;
  int imagesHeld() const;

 private:
  friend class TestInstance;
  OfxPlugin* plugin_;
  HostOptions options_;
  std::unique_ptr<PropertySet> hostProps_, hostForSetHost_;
  OfxHost host_{}, setHostStruct_{};
  std::unique_ptr<EffectObject> descriptor_;
  std::map<std::string, std::unique_ptr<EffectObject>> contexts_;
  bool loaded_ = false;  // loaded and not yet unloaded: the host unloads at its end
};

// The reserved-identity checks every test does after a host's work.
std::string describeRefusals(const TestHost& host);

}  // namespace qz::ofxtest
