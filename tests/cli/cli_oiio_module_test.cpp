// qzfx and its TIFF/OpenEXR module, run as a program from copies laid out as
// an installation: the module is opened only for files that need it, only
// from lib/qzfx one folder up from the program, and its absence is one line.
#include <algorithm>
#include <fstream>

#include "cli/image/image_file.h"
#include "cli/image/oiio_file.h"
#include "cli/platform/sanitizer_hooks.h"
#include "tests/cli/cli_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;
namespace fs = std::filesystem;

// The build puts the module where an installation does, relative to the programs.
const fs::path kBuiltModule = (fs::path(QZFX_PATH).parent_path() / "../lib/qzfx/qzfx_oiio.so").lexically_normal();

class OiioModule : public ::testing::Test {
 protected:
  void SetUp() override {
#if !QZ_HAVE_OPENIMAGEIO
    GTEST_SKIP() << "the Windows build has no image library and so no module";
#endif
    ASSERT_TRUE(fs::exists(kBuiltModule)) << kBuiltModule;
    writePicture(Picture(3, 2, FileDepth::U8), file("in.png"));
    writePicture(Picture(3, 2, FileDepth::Float), file("in.exr"));
    fs::create_directories(file("elsewhere"));
  }

  fs::path file(const std::string& name) const { return folder.path() / name; }

  // A copy of qzfx in <root>/bin, the module (when given) in <root>/lib/qzfx.
  fs::path install(const std::string& root, const fs::path& module) {
    const fs::path bin = file(root) / "bin";
    fs::create_directories(bin);
    fs::copy_file(QZFX_PATH, bin / "qzfx");
    if (!module.empty()) {
      fs::create_directories(file(root) / "lib/qzfx");
      fs::copy_file(module, file(root) / "lib/qzfx/qzfx_oiio.so");
    }
    return bin / "qzfx";
  }

  qz::clitest::RunResult run(const fs::path& program, const std::vector<std::string>& args) {
    return qz::clitest::runProgram(program, args, folder.path(), file("elsewhere"));
  }

  qz::clitest::TempFolder folder;
  const qz::clitest::ScopedEnv plugins{"QZ_PLUGIN_PATH", QZ_PLUGIN_DIR};
};

TEST_F(OiioModule, TheLinuxBuildHasIt) {
  EXPECT_TRUE(libraryFormatsAvailable()) << libraryFormatsMissing();
  EXPECT_EQ(libraryFormatsMissing(), "");
}

// Found relative to the program itself, wherever it is started from and
// however it is reached.
TEST_F(OiioModule, AnInstalledTreeReadsAndWritesTheLibraryFormats) {
  const fs::path program = install("usr", kBuiltModule);
  fs::create_directories(file("links"));
  fs::create_symlink(program, file("links/qzfx"));
  for (const fs::path& p : {program, file("links/qzfx")}) {
    SCOPED_TRACE(p);
    const auto r = run(p, {"render", "Scroll", file("in.exr").string(), file("out.tif").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readPicture(file("out.tif")).depth, FileDepth::Float);
    fs::remove(file("out.tif"));
  }
}

TEST_F(OiioModule, WithoutItPngWorksAndTheOtherFormatsFailInOneLine) {
  const fs::path program = install("usr", {});
  // A module in the working folder, or on the library search path, is not qzfx's.
  fs::create_directories(file("elsewhere/lib/qzfx"));
  for (const char* decoy : {"elsewhere/qzfx_oiio.so", "elsewhere/lib/qzfx/qzfx_oiio.so", "lib/qzfx/qzfx_oiio.so"}) {
    fs::create_directories(file(decoy).parent_path());
    fs::copy_file(kBuiltModule, file(decoy));
  }
  const qz::clitest::ScopedEnv searchPath("LD_LIBRARY_PATH", file("elsewhere").string().c_str());

  const auto png = run(program, {"render", "Scroll", file("in.png").string(), file("out.png").string()});
  EXPECT_EQ(png.exitCode, 0) << png.err;
  EXPECT_TRUE(fs::exists(file("out.png")));

  const std::string missing = "the TIFF/OpenEXR module qzfx_oiio.so is not installed (qzfx looks for it in " +
                              (file("usr") / "lib/qzfx").string() + ")\n";
  struct Case {
    std::string input, output, says;
  };
  const Case cases[] = {
      {"in.exr", "out.png", "qzfx: cannot read " + file("in.exr").string() + ": " + missing},
      {"in.png", "out.tif", "qzfx: cannot write " + file("out.tif").string() + ": " + missing},
  };
  for (const Case& c : cases) {
    const auto r = run(program, {"render", "Scroll", file(c.input).string(), file(c.output).string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.says);
  }
  EXPECT_FALSE(fs::exists(file("out.tif")));
}

TEST_F(OiioModule, AModuleThatCannotBeLoadedIsNamedInOneLine) {
  const fs::path junk = file("junk.so");
  std::ofstream(junk) << "not a shared library";
  const fs::path program = install("usr", junk);
  const auto r = run(program, {"render", "Scroll", file("in.exr").string(), file("out.png").string()});
  EXPECT_EQ(r.exitCode, 1);
  const std::string says = "qzfx: cannot read " + file("in.exr").string() + ": the TIFF/OpenEXR module " +
                           (file("usr") / "lib/qzfx/qzfx_oiio.so").string() + " cannot be loaded: ";
  EXPECT_EQ(r.err.rfind(says, 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// The point of the module: listing, parameters and PNG renders never load
// the image library (the loader names every library it maps).
TEST_F(OiioModule, IsNotLoadedForPngOrWithoutFiles) {
  const auto traced = [this](std::vector<std::string> args) {
    args.insert(args.begin(), {"LD_DEBUG=files", QZFX_PATH});
    return run("/usr/bin/env", args);
  };
  const std::vector<std::string> runs[] = {
      {"list"}, {"params", "Keying"}, {"render", "Scroll", file("in.png").string(), file("out.png").string()}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args.front());
    const auto r = traced(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("file="), std::string::npos) << "the loader's trace is missing";
    EXPECT_EQ(r.err.find("qzfx_oiio"), std::string::npos);
    EXPECT_EQ(r.err.find("OpenImageIO"), std::string::npos);
  }
  const auto exr = traced({"render", "Scroll", file("in.exr").string(), file("out.exr").string()});
  EXPECT_EQ(exr.exitCode, 0);
  EXPECT_NE(exr.err.find("qzfx_oiio"), std::string::npos);
}

}  // namespace
