#include "platform/message_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp932.h"

using plat::FormatMessage;
using plat::MessageArg;

namespace {
std::string Cp(const char* utf8) { return *plat::cp932::FromUtf8(utf8); }

TEST(MessageFormatTest, Inserts) {
  const std::vector<MessageArg> args = {std::string("File"), std::int64_t{7}, std::int64_t{-42},
                                        std::string("x"), std::int64_t{3000000000LL}};
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"no inserts", "no inserts"},
      {"%1", "File"},
      {"%1!s!%2!d!", "File7"},
      {"%2", "7"},                   // a bare insert prints an integer in decimal
      {"%2!s!", "7"},
      {"%3!d!", "-42"},
      {"%5!d!", "3000000000"},       // wide counters keep their value
      {"%2!1d!", "7"},
      {"%2!3d!|%2!-3d!|%2!03d!", "  7|7  |007"},
      {"%2!+d!", "+7"},
      {"%1!6s!|%1!-6s!|", "  File|File  |"},
      {"%2!x!%2!X!%2!#x!", "77" "0x7"},
      {"%3!u!", "4294967254"},       // a negative 32-bit value as a DWORD
      {"%3!I64u!", "18446744073709551574"},
      {"%2!ld! %2!lu! %2!I64d!", "7 7 7"},
      {"%1!d!", "File"},             // a text for a number insert is shown as it is
      {"%2!.3d!", "007"},
      {"%1!S!", "File"},
      {"%1%2%1", "File7File"},
      {"%2%1", "7File"},
      {"%11", ""},                  // insert 11, not insert 1 and "1"
      {"%9", ""},                   // a missing argument leaves the insert empty
      {"%1!z!", "File!z!"},         // an unknown format leaves the text after the insert
      {"%1!d", "File!d"},           // an unclosed format likewise
      {"100%%", "100%"},
      {"a%nb", "a\r\nb"},
      {"a%tb%bc%rd", "a\tb c\rd"},
      {"%.%!% ", ".! "},
      {"%q", "q"},
      {"end%", "end%"},
      {"cut%0here", "cut"},
      {"(%1!d!/%2!d!)", "(File/7)"},
      {"%1!s!\t%2!d!\t%4!s!\t", "File\t7\tx\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMessage(c.format, args), c.expected) << c.format;
}

TEST(MessageFormatTest, TwoDigitInsertNumbers) {
  std::vector<MessageArg> args;
  for (int i = 1; i <= 12; ++i) args.emplace_back(std::int64_t{i * 100});
  EXPECT_EQ(FormatMessage("%10|%12!d!|%123", args), "1000|1200|12003");
  EXPECT_EQ(FormatMessage("%1!d!0", args), "1000");
}

TEST(MessageFormatTest, StringTableTextsWithJapanese) {
  // Double-byte characters pass through byte for byte, also those with a trail byte 0x5C.
  std::vector<MessageArg> args = {Cp("表\\ソ"), std::int64_t{3}, std::int64_t{12}};
  EXPECT_EQ(FormatMessage(Cp("%1に接続することができません。"), args), Cp("表\\ソに接続することができません。"));
  EXPECT_EQ(FormatMessage(Cp("(%2!d!日と%3!d!時間後)"), args), Cp("(3日と12時間後)"));
  EXPECT_EQ(FormatMessage(Cp("%2!d!台のサーバーと接続します。\n(ファイルの転送は行いません）"), args),
            Cp("3台のサーバーと接続します。\n(ファイルの転送は行いません）"));
  EXPECT_EQ(FormatMessage("%1!d!.%2!1d!G", {std::int64_t{2}, std::int64_t{5}}), "2.5G");
}

TEST(MessageFormatTest, StringPrintf) {
  EXPECT_EQ(plat::StringPrintf("%d-%s", 5, "a"), "5-a");
  EXPECT_EQ(plat::StringPrintf("%s", ""), "");
  std::string longText(1000, 'z');
  EXPECT_EQ(plat::StringPrintf("<%s>", longText.c_str()), "<" + longText + ">");
}
}  // namespace
