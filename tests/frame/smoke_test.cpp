/*
 * Opens the Scroll effect and checks that it has four parameters.
 */
#include "tests/support/test_support.h"
TEST(Smoke, ScrollLoads) { auto e = qz::test::openEffect("Scroll"); EXPECT_EQ(e->paramCount(), 4); }
