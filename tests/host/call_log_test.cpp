// The checks' call log: counts that outlast any render, records only when asked.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/check/call_log.h"

namespace {

using qz::host::Call;
using qz::host::CallLog;
using qz::host::Service;

// A sampler called once per pixel passes 2^31 calls within hours of renders;
// the counts must go on past it. Doubling by merges gets there at once.
TEST(CallLog, CountsGoOnPastTwoToThe31) {
  CallLog log;
  log.add(Call{Service::Sample});
  log.add(Call{Service::Copy});
  for (int i = 0; i < 33; ++i) {
    const CallLog copy = log;
    log.merge(copy);
  }
  EXPECT_EQ(log.count(Service::Sample), std::int64_t{1} << 33);
  EXPECT_EQ(log.count(Service::Copy), std::int64_t{1} << 33);
  EXPECT_EQ(log.count(Service::AegpNew), 0);
  EXPECT_TRUE(log.calls().empty()) << "no records unless asked";
}

TEST(CallLog, RecordsAreKeptOnceAskedAndMergedInOrder) {
  CallLog a, b;
  a.setDetailed(true), b.setDetailed(true);
  Call first{Service::CheckoutParam};
  first.index = 1;
  Call second{Service::CheckoutParam};
  second.index = 2;
  a.add(first);
  b.add(second);
  b.add(Call{Service::Copy});
  a.merge(b);
  ASSERT_EQ(a.of(Service::CheckoutParam).size(), 2u);
  EXPECT_EQ(a.of(Service::CheckoutParam)[0].index, 1);
  EXPECT_EQ(a.of(Service::CheckoutParam)[1].index, 2);
  EXPECT_EQ(a.count(Service::Copy), 1);
  a.clear();
  EXPECT_EQ(a.count(Service::CheckoutParam), 0);
  EXPECT_TRUE(a.calls().empty());
}

}  // namespace
