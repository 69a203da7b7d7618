#include "platform/string_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/cp932.h"
#include "tests/support/test_env.h"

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

// Only the first entry of an id is ever loaded, so a second one is dead text that can differ.
TEST(StringTableTest, EachIdIsEnteredOnce) {
  const std::string source = testenv::ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/resources/string_table.cpp");
  ASSERT_FALSE(source.empty());
  const std::regex entry(R"(\n\{(\d+), ")");
  std::set<std::string> ids;
  int count = 0;
  for (std::sregex_iterator it(source.begin(), source.end(), entry), end; it != end; ++it, ++count)
    EXPECT_TRUE(ids.insert((*it)[1].str()).second) << "id " << (*it)[1].str() << " is entered twice";
  EXPECT_GT(count, 300);
}
}  // namespace
