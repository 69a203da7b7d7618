#include "platform/string_table.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace {
TEST(StringTableTest, LoadsCp932Texts) {
  EXPECT_EQ(plat::LoadString(239), "KORV");
  EXPECT_EQ(plat::LoadString(252), *plat::cp932::FromUtf8("ファイル自動転送"));
  EXPECT_EQ(plat::LoadStringUtf8(252), "ファイル自動転送");
}

TEST(StringTableTest, UnknownIdIsEmpty) {
  EXPECT_EQ(plat::LoadString(0xFFFFFFu), "");
  EXPECT_EQ(plat::LoadStringUtf8(0xFFFFFFu), "");
}
}  // namespace
