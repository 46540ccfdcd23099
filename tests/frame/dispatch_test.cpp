// The commands the frame answers itself.
#include <cstring>

#include "tests/support/test_support.h"

namespace {

using qz::host::EffectInstance;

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
  std::memset(&out, 0x5A, sizeof out);
  PF_OutData want = out;
  want.my_version = 0x00180001;
  want.out_flags = 0x02000640;
  want.out_flags2 = 0x00001449;
  ASSERT_EQ(effect.globalSetup(), PF_Err_NONE);
  EXPECT_EQ(std::memcmp(&out, &want, sizeof out), 0);
}

TEST(Dispatch, UnlistedCommandsSucceedAndLeaveOutDataUntouched) {
  EffectInstance effect(qz::test::plugin("Scroll"));
  PF_OutData& out = effect.outData();
  std::memset(&out, 0xC3, sizeof out);
  const PF_OutData before = out;
  for (PF_Cmd cmd : {2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 20, 22, 25, 30, 31, 100, -1}) {
    EXPECT_EQ(effect.send(cmd), PF_Err_NONE) << "command " << cmd;
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << "command " << cmd;
  }
}

}  // namespace
