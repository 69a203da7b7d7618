/*
 * Tests the console's path and key helpers. ComposeModulePaths splits a library path into its
 * folder and the viewer path beside it. LibraryPathUtf8 reports the file holding the code unless a
 * test override is set. ParseProgramKey accepts only exactly 32 hex digits, and the default
 * program key must equal vrn::kKeyCheck.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "console/console_app.h"

namespace {
using consoleapp::ComposeModulePaths;

// A library at the root gives an empty folder while the viewer still starts with "/", so the
// viewer is not simply the folder plus a separator and a name.
TEST(ConsoleAppPaths, ModuleFolderAndViewerBesideTheLibrary) {
  struct Case {
    std::string library, folder, viewer;
  } cases[] = {
      {"/opt/tools/libMenvik2.so", "/opt/tools", "/opt/tools/dovuz32"},
      {"/libMenvik2.so", "", "/dovuz32"},
      // "/ソフト/bin" in code page 932: trail bytes are never taken for separators.
      {"/\x83\x5c\x83\x74\x83\x67/bin/libMenvik2.so", "/\x83\x5c\x83\x74\x83\x67/bin",
       "/\x83\x5c\x83\x74\x83\x67/bin/dovuz32"},
  };
  for (const auto& c : cases) {
    const auto paths = ComposeModulePaths(c.library);
    EXPECT_EQ(paths.moduleDir, c.folder) << c.library;
    EXPECT_EQ(paths.viewerPath, c.viewer) << c.library;
  }
}

TEST(ConsoleAppPaths, LibraryPathIsTheFileHoldingTheCode) {
  // Linked into this program: the program's own file.
  EXPECT_EQ(consoleapp::LibraryPathUtf8(), std::filesystem::canonical("/proc/self/exe").string());
  consoleapp::SetLibraryPathForTest("/x/libMenvik2.so");
  EXPECT_EQ(consoleapp::LibraryPathUtf8(), "/x/libMenvik2.so");
  // Passing nullopt restores the real lookup, so later tests in the same process do not see the
  // override.
  consoleapp::SetLibraryPathForTest(std::nullopt);
}

TEST(ConsoleAppKey, ParsesThirtyTwoHexDigits) {
  const auto good = consoleapp::ParseProgramKey("c60f7148249721FA69EF3AFA039E586d");
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(*good, std::to_array(vrn::kKeyCheck));
  // Rejected inputs are an empty string, too few digits, 34 digits, a non-hex letter and an
  // embedded space; the good key above shows that mixed case is accepted.
  for (const char* bad : {"", "c60f", "c60f7148249721FA69EF3AFA039E586d00", "g60f7148249721FA69EF3AFA039E586d",
                          "C60F71482497 21FA69EF3AFA039E586D"})
    EXPECT_FALSE(consoleapp::ParseProgramKey(bad).has_value()) << bad;
}

TEST(ConsoleAppKey, DefaultProgramKeyOpensTheDescrambler) {
  EXPECT_EQ(g_programKey, std::to_array(vrn::kKeyCheck));
}
}  // namespace
