/*
 * Checks the console's system helpers, which work on code page 932 text. GetLastChar and
 * IsLastChar treat a lead byte and its trail byte as one final character. FormatSystemError turns
 * an error code into a single line, written into the caller's string. CreateDirectoryTree makes
 * each missing folder of a path and reports failure through plat::GetLastError. The directory
 * tests run in a temporary folder that testenv::MakeTempDir makes for each test.
 */
#include "console/system_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/last_error.h"
#include "tests/support/test_env.h"

namespace {
namespace stdfs = std::filesystem;

// "表" and "ソ" in code page 932: their second byte is 0x5C, the backslash.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";
// The same characters in UTF-8, the form std::filesystem gives back for the folder names, so the
// tests see the CP932 path converted rather than written byte for byte.
const std::string kHyoUtf8 = "表";
const std::string kSoUtf8 = "ソ";

struct LastCharCase {
  std::string text;
  std::string last;
};

TEST(GetLastCharTest, CopiesWholeLastCharacter) {
  const LastCharCase cases[] = {
      {"", ""},
      {"abc", "c"},
      {"C:\\", "\\"},
      {"a" + kHyo, kHyo},
      {kSo, kSo},
      {kHyo + "\\", "\\"},
      {"\xB1", "\xB1"},              // half-width katakana is one byte
      {"x" + kSo + "/", "/"},
  };
  for (const auto& c : cases) {
    // buf is prefilled with '?' and read back as a C string, so GetLastChar must write the
    // character and its terminator. That is one byte plus NUL, or a two-byte pair plus NUL; ""
    // gives an empty string.
    char buf[3] = {'?', '?', '?'};
    GetLastChar(c.text, buf);
    EXPECT_EQ(std::string(buf), c.last) << c.text;
  }
}

TEST(IsLastCharTest, ComparesWholeCharacters) {
  struct Case {
    std::string text;
    const char* ch;
    bool equal;
  };
  const Case cases[] = {
      {"", "\\", false},
      {"C:\\", "\\", true},
      {"dir/", "/", true},
      {"dir\\", "/", false},
      {kHyo, "\\", false},
      {"folder\\" + kSo, "\\", false},
      {"a" + kHyo, kHyo.c_str(), true},
      {kHyo + "\\", "\\", true},
  };
  for (const auto& c : cases) {
    // IsLastChar returns 0 on a match, as a compare does. kHyo alone does not end in "\\" even
    // though its last byte is 0x5C, because that byte is a trail byte.
    EXPECT_EQ(IsLastChar(c.text, c.ch) == 0, c.equal) << c.text << " / " << c.ch;
  }
}

TEST(IsWindowsNTTest, AlwaysTheNtFamily) { EXPECT_EQ(IsWindowsNT(), 1); }

TEST(FormatSystemErrorTest, OneLineWithoutTabsOrBreaks) {
  for (DWORD code : {DWORD{2}, DWORD{5}, DWORD{53}, DWORD{1326}, DWORD{2250}}) {
    std::string text = "stale";
    const std::string& result = FormatSystemError(code, text);
    // The two-argument form returns the very string it was given, so it writes into the caller's
    // object.
    EXPECT_EQ(&result, &text);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find_first_of("\t\r\n"), std::string::npos) << code;
    // The line break that ends a message becomes two blanks.
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 2), "  ") << code;
    // The text before the two blanks does not itself end in a blank, so exactly two trail.
    EXPECT_NE(text[text.size() - 3], ' ') << code;
    // The one-argument form must give the same text as the form that fills a string.
    EXPECT_EQ(FormatSystemError(code), text);
  }
}

TEST(FormatSystemErrorTest, UnknownCodeGivesEmptyText) {
  std::string text = "stale";
  // An unknown code also empties the given string, so no earlier text is left in it.
  EXPECT_EQ(FormatSystemError(0x7FFF1234, text), "");
  EXPECT_TRUE(text.empty());
}

class CreateDirectoryTreeTest : public ::testing::Test {
 protected:
  std::string base_ = testenv::MakeTempDir("tree");
};

TEST_F(CreateDirectoryTreeTest, MakesEveryMissingParent) {
  EXPECT_NE(CreateDirectoryTree(base_ + "/a/b/c"), 0);
  EXPECT_TRUE(stdfs::is_directory(base_ + "/a/b/c"));
  // An existing folder is success too.
  EXPECT_NE(CreateDirectoryTree(base_ + "/a/b"), 0);
  EXPECT_NE(CreateDirectoryTree(base_), 0);
}

TEST_F(CreateDirectoryTreeTest, TrailingSeparatorReturnsOne) {
  EXPECT_EQ(CreateDirectoryTree(base_ + "/x/y/"), 1);
  EXPECT_TRUE(stdfs::is_directory(base_ + "/x/y"));
}

TEST_F(CreateDirectoryTreeTest, PathOfExistingFileFails) {
  testenv::WriteFileBytes(base_ + "/file", "data");
  plat::SetLastError(0);
  // SetLastError(0) first, so the check sees a value set by this call. A file in the way fails
  // with ERROR_ALREADY_EXISTS. A path below a file fails with some error, and the file is left as
  // it was.
  EXPECT_EQ(CreateDirectoryTree(base_ + "/file"), 0);
  EXPECT_EQ(plat::GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(CreateDirectoryTree(base_ + "/file/sub"), 0);
  EXPECT_NE(plat::GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(stdfs::is_regular_file(base_ + "/file"));
}

TEST_F(CreateDirectoryTreeTest, TrailByte5CIsNoSeparator) {
  // If the 0x5C trail byte were taken for a separator, a folder named after the lead byte would
  // appear; the loop below allows only the two whole names under base_.
  EXPECT_NE(CreateDirectoryTree(base_ + "/" + kHyo), 0);
  EXPECT_TRUE(stdfs::is_directory(base_ + "/" + kHyoUtf8));
  EXPECT_NE(CreateDirectoryTree(base_ + "/" + kSo + "/" + kHyo + "/end"), 0);
  EXPECT_TRUE(stdfs::is_directory(base_ + "/" + kSoUtf8 + "/" + kHyoUtf8 + "/end"));
  // Nothing was made from a name cut at its 0x5C byte.
  for (const auto& entry : stdfs::directory_iterator(base_)) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == kHyoUtf8 || name == kSoUtf8) << name;
  }
}

TEST_F(CreateDirectoryTreeTest, MissingParentOfMissingFolderIsMadeFirst) {
  // Four missing levels with a trailing separator are all made in one call.
  EXPECT_NE(CreateDirectoryTree(base_ + "/p/q/r/s/"), 0);
  EXPECT_TRUE(stdfs::is_directory(base_ + "/p/q/r/s"));
}

// A share is never made, but it must be there: one that cannot be reached is no folder tree
// (nothing listens on 127.0.0.9). The share tests check a present and a missing share.
TEST(CreateDirectoryTreeShareTest, AShareRootMustBeThere) {
  // Backslash and slash forms, and a trailing backslash, each fail with ERROR_BAD_NETPATH. A bare
  // server name with no share fails the same way.
  for (const char* share : {"\\\\127.0.0.9\\share", "\\\\127.0.0.9\\share\\", "//127.0.0.9/share"}) {
    plat::SetLastError(0);
    EXPECT_EQ(CreateDirectoryTree(share), 0) << share;
    EXPECT_EQ(plat::GetLastError(), ERROR_BAD_NETPATH) << share;
  }
  plat::SetLastError(0);
  EXPECT_EQ(CreateDirectoryTree("\\\\server"), 0);
  EXPECT_EQ(plat::GetLastError(), ERROR_BAD_NETPATH);
}
}  // namespace
