// The commands the frame answers itself.
#include <cstring>
#include <set>

#include "tests/support/test_support.h"

namespace {

using qz::host::EffectInstance;

// Searching the second line for either break character alone means that a lone carriage return or
// line feed fails too.
TEST(Dispatch, AboutWritesTheEffectNameAndTheNoticeOnTwoLines) {
  EffectInstance effect(qz::test::plugin("Scroll"));
  std::string text;
  ASSERT_EQ(effect.about(text), PF_Err_NONE);
  const auto split = text.find("\r\n");
  ASSERT_NE(split, std::string::npos);
  EXPECT_EQ(text.substr(0, split), "QZ_Scroll_01_");
  const std::string notice = text.substr(split + 2);
  EXPECT_FALSE(notice.empty());
  EXPECT_EQ(notice.find_first_of("\r\n"), std::string::npos) << "no second break, no trailing break";
}

TEST(Dispatch, GlobalSetupWritesVersionAndFlagsOnly) {
  EffectInstance effect(qz::test::plugin("Scroll"));
  PF_OutData& out = effect.outData();
  // The fill covers the whole struct, padding included, before want is copied from it. A write
  // outside the three fields then shows up in the byte comparison, even a write of zero, which a
  // zeroed struct would hide.
  std::memset(&out, 0x5A, sizeof out);
  PF_OutData want = out;
  want.my_version = 0x00180001;
  want.out_flags = 0x02000640;
  // The two values differ only in bit 27, so the build switch may change nothing else.
  want.out_flags2 = QZ_EFFECTS_THREADED_RENDERING ? 0x08001449 : 0x00001449;
  ASSERT_EQ(effect.globalSetup(), PF_Err_NONE);
  EXPECT_EQ(std::memcmp(&out, &want, sizeof out), 0);
}

// Every command number the frame does not handle, the host's dynamic-flags query
// (18) among them, succeeds and touches nothing, in every plug-in.
TEST(Dispatch, UnlistedCommandsSucceedAndLeaveOutDataUntouched) {
  // Set-down commands are not in this set, so they are sent below as well and must also leave the
  // out data alone.
  const std::set<PF_Cmd> handled = {PF_Cmd_ABOUT, PF_Cmd_GLOBAL_SETUP, PF_Cmd_PARAMS_SETUP, PF_Cmd_RENDER,
                                    PF_Cmd_SMART_PRE_RENDER, PF_Cmd_SMART_RENDER};
  for (const char* name : qz::test::kEffects) {
    auto effect = qz::test::openEffect(name);
    PF_OutData& out = effect->outData();
    std::memset(&out, 0xC3, sizeof out);
    // Taken once per effect, so a stray write is also reported for the commands sent after it.
    const PF_OutData before = out;
    for (PF_Cmd cmd = 0; cmd <= 40; ++cmd) {
      if (handled.count(cmd)) continue;
      EXPECT_EQ(effect->send(cmd), PF_Err_NONE) << name << " command " << cmd;
      EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << name << " command " << cmd;
    }
    // Numbers outside the range of the loop, one of them negative, are checked for their answer
    // only.
    for (PF_Cmd cmd : {100, -1}) EXPECT_EQ(effect->send(cmd), PF_Err_NONE) << name << " command " << cmd;
    EXPECT_TRUE(qz::test::noLeaks(*effect)) << name;
  }
}

}  // namespace
