// The rules of the wizard's console task, task name and account pages, without windows.
#include "wizards/wiz_pg_task_pages.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace {
// Turns a UTF-8 literal into CP932 bytes; the dereference assumes that the conversion succeeds.
std::string Cp(const char* utf8) { return *plat::cp932::FromUtf8(utf8); }

TEST(TaskWizardPages, ConsoleTaskPathsNeedTheVrjExtension) {
  struct Case {
    std::string path;
    bool ok;
  } cases[] = {
      {"/data/night.vrj", true},  {"/data/night.VRJ", true},     {"/data/night.Vrj", true},
      {"/data/night", false},     {"/data/night.vrj ", false},   {"/data.d/night", false},
      {"/data/night.vrj.bak", false}, {Cp("/データ/ソ.vrj"), true}, {"", false},
  };
  // The expectations show a case-insensitive match of ".vrj" at the very end only. A trailing
  // blank, a later ".bak" or a dot in a directory name refuses the path, and a CP932 path is
  // accepted.
  for (const Case& c : cases) EXPECT_EQ(CWizPgTaskProfile::HasConsoleTaskExtension(c.path), c.ok) << c.path;
}

TEST(TaskWizardPages, TaskNamesThatWouldLeaveTheStoreAreRefused) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"Nightly", true},        {Cp("夜間転送"), true},   {Cp("ソ表"), true},  // trail bytes 0x5C
      {"a b", true},            {"v1.2", true},            {"../x", false},
      {"..", false},            {"a..b", false},           {"a/b", false},
      {"a\\b", false},          {"a\tb", false},           {std::string("a\x7f"), false},
      {"", false},
  };
  // Refused are "..", either slash, tab, 0x7F and the empty name. The 0x5C trail byte inside "ソ"
  // must not count as a backslash.
  for (const Case& c : cases) EXPECT_EQ(CWizPgTaskMain::IsUsableTaskName(c.name), c.ok) << c.name;
}

TEST(TaskWizardPages, ThePasswordMustBeTypedTheSameTwice) {
  struct Case {
    const char *user, *password, *confirm;
    bool ok;
  } cases[] = {
      {"host\\me", "Secret", "Secret", true},
      {"host\\me", "Secret", "secret", false},  // differs in case only: a mistyped password
      {"host\\me", "", "", true},
      {"host\\me", "a", "", false},
      {" \x81\x40 ", "", "", false},  // blanks only
  };
  for (const Case& c : cases) {
    // A fresh page for each case, so no value carries over.
    CWizPgTaskAccount page;
    page.m_strUser = c.user, page.m_strPassword = c.password, page.m_strConfirm = c.confirm;
    // The comparison is exact and case-sensitive, and a user made only of blanks (the full-width
    // one included) fails even with matching empty passwords.
    EXPECT_EQ(page.CanGoOn(), c.ok) << c.user << " " << c.password << " " << c.confirm;
  }
}
}  // namespace
