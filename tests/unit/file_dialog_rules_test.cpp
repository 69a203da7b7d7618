#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/gui/file_dialog.h"
#include "tests/support/test_env.h"

namespace {
using testenv::Cp932;

TEST(FileDialogRules, FilterPairsBecomeTheToolkitWildcard) {
  struct Case {
    std::string filter;
    const char* wildcardUtf8;
  } cases[] = {
      {Cp932("コンソールタスク (*vrj)|*.vrj|すべてのﾌｧｲﾙ |*.*||"), "コンソールタスク (*vrj)|*.vrj|すべてのﾌｧｲﾙ |*.*"},
      {"Text (*.txt;*.csv)|*.txt;*.csv||", "Text (*.txt;*.csv)|*.txt;*.csv"},
      {"Ini|*.ini", "Ini|*.ini"},           // without the closing bars
      {"Odd|*.a|Dangling||", "Odd|*.a"},    // a text without its pattern is dropped
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::gui::ToWxWildcard(c.filter), wxString::FromUTF8(c.wildcardUtf8)) << c.wildcardUtf8;
}

TEST(FileDialogRules, DefaultExtensionOnlyForANameWithoutOne) {
  struct Case {
    std::string path, ext, expected;
  } cases[] = {
      {"/p/Server", "txt", "/p/Server.txt"},
      {"/p/Server", ".txt", "/p/Server.txt"},
      {"/p/Server.csv", "txt", "/p/Server.csv"},
      {"/p.d/Server", "ini", "/p.d/Server.ini"},  // a dot in a folder name is no extension
      {"/p/Server", "", "/p/Server"},
      {"/p/", "txt", "/p/"},
      {Cp932("/p/表"), "vrj", Cp932("/p/表.vrj")},  // 表 ends in byte 0x5C
  };
  for (const Case& c : cases) EXPECT_EQ(plat::gui::WithDefaultExtension(c.path, c.ext), c.expected) << c.path;
}
}  // namespace
