/*
 * Tests the console application object: its icon tables, the binding of the g_hTranslateLib
 * library and the paths found beside the library, the profile folders and program key read from
 * vidiv.ini, the about box, and the library-wide start-up. Each fixture test uses a fresh
 * CConsoleApp while every message box is caught by a hook that answers IDOK, and the settings file
 * is removed before and after. TearDown always calls ExitInstance and drops the library path
 * override. The last test uses the global theApp through EnsureConsoleAppStarted, whose second
 * call does not run start-up again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "console/about_dlg.h"
#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/settings_paths.h"
#include "tests/support/test_env.h"

using testenv::Cp932;

namespace {
// One captured message box.
struct Box {
  std::string text, caption;
  long style;
};

// Starts a fresh application object with the message boxes captured; vidiv.ini holds iniText
// (no file when empty).
class ConsoleAppTest : public testing::Test {
 protected:
  void SetUp() override {
    // The previous hook is kept so TearDown can put it back; answering IDOK means no box waits for
    // a user.
    previousHook_ = plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text,
                                                        const std::string& caption, long style) {
      boxes_.push_back({text, caption, style});
      return IDOK;
    });
    // Each test starts without a settings file unless it writes one.
    std::filesystem::remove(IniPath());
  }
  void TearDown() override {
    // Runs even when the test has already called ExitInstance itself.
    app_.ExitInstance();
    // nullopt drops the override, so later tests look for the library in its normal place.
    consoleapp::SetLibraryPathForTest(std::nullopt);
    plat::gui::SetMessageBoxHook(previousHook_);
    std::filesystem::remove(IniPath());
  }
  static std::string IniPath() { return plat::ResolveSettingsFile("vidiv.ini"); }
  // The settings folder is created first; the bytes go to the file as they are, so CRLF line ends
  // and code page 932 bytes reach the reader unchanged.
  static void WriteIni(const std::string& bytes) {
    std::filesystem::create_directories(plat::SettingsDir());
    testenv::WriteFileBytes(IniPath(), bytes);
  }

  CConsoleApp app_;
  std::vector<Box> boxes_;
  plat::gui::MessageBoxHook previousHook_;
};

// The opaque pixels of icon file iconId as they must appear in a list image.
void ExpectListImageShowsIcon(const wxImageList& list, int position, int iconId, int size) {
  // icon_<id>.png for 32 pixels and icon_<id>_16.png for 16, e.g. id 7 at size 16 gives
  // icons/icon_7_16.png.
  const std::string file = std::string(VARNEL_BIN_DIR) + "/icons/icon_" + std::to_string(iconId) +
                           (size == 16 ? "_16" : "") + ".png";
  wxImage expected(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(expected.IsOk()) << file;
  ASSERT_TRUE(expected.HasAlpha());
  const wxImage actual = list.GetBitmap(position).ConvertToImage();
  ASSERT_EQ(actual.GetSize(), wxSize(size, size));
  int compared = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Pixels with any transparency are skipped; only fully opaque ones are compared colour by
      // colour.
      if (expected.GetAlpha(x, y) != 255) continue;
      ++compared;
      ASSERT_EQ(actual.GetRed(x, y), expected.GetRed(x, y)) << iconId << " at " << x << "," << y;
      ASSERT_EQ(actual.GetGreen(x, y), expected.GetGreen(x, y));
      ASSERT_EQ(actual.GetBlue(x, y), expected.GetBlue(x, y));
    }
  // More than an eighth of the pixels: over 128 at 32 pixels, over 32 at 16.
  EXPECT_GT(compared, size * size / 8);  // enough of the picture to tell it from another
}

TEST_F(ConsoleAppTest, IconTableSwapsListPositionsOfEntries10And11) {
  ASSERT_TRUE(app_.InitInstance());
  EXPECT_EQ(app_.m_imlSmall.GetImageCount(), kAppIconCount);
  EXPECT_EQ(app_.m_imlLarge.GetImageCount(), kAppIconCount);
  for (int i = 0; i < kAppIconCount; ++i) {
    // Entries 10 and 11 swap places: entry 10 sits at position 11, entry 11 at 10, and entry 12
    // stays at 12.
    const int position = i == 10 ? 11 : i == 11 ? 10 : i;
    EXPECT_EQ(app_.m_aIcons[i].nSmall, position) << i;
    EXPECT_EQ(app_.m_aIcons[i].nLarge, position) << i;
    EXPECT_EQ(app_.m_aIcons[i].hIcon.GetSize(), wxSize(32, 32)) << i;
    EXPECT_EQ(app_.m_aIcons[i].hIconSmall.GetSize(), wxSize(16, 16)) << i;
  }
  // The pictures themselves are checked for the swapped pair, and for entry 12 beside them.
  for (int entry : {10, 11, 12}) {
    ExpectListImageShowsIcon(app_.m_imlLarge, app_.m_aIcons[entry].nLarge, kAppIconIds[entry], 32);
    ExpectListImageShowsIcon(app_.m_imlSmall, app_.m_aIcons[entry].nSmall, kAppIconIds[entry], 16);
  }
}

TEST_F(ConsoleAppTest, BindsDescramblerAndPathsBesideTheLibrary) {
  ASSERT_TRUE(app_.InitInstance());
  EXPECT_TRUE(boxes_.empty());
  ASSERT_NE(g_hTranslateLib, nullptr);
  ASSERT_NE(g_pfnTranslate, nullptr);
  // Canonical form so that links or relative parts of the build path do not affect the comparison.
  const std::string folder = std::filesystem::canonical(VARNEL_BIN_DIR).string();
  EXPECT_EQ(g_strModuleDir, folder);
  EXPECT_EQ(app_.m_strViewerPath, folder + "/dovuz32");
  EXPECT_EQ(app_.m_strIniFile, "vidiv.ini");
  EXPECT_EQ(g_strAppTitle, Cp932("ファイル自動転送"));

  // A head-only blob of code page 932 is accepted with the program key.
  unsigned char blob[36] = {};
  std::copy(std::begin(vrn::kBlobHeader), std::end(vrn::kBlobHeader), blob);
  blob[32] = 0xA4;
  blob[33] = 0x03;
  uint32_t payload = 1, codePage = 0;
  EXPECT_EQ(g_pfnTranslate(g_programKey.data(), blob, sizeof blob, &payload, &codePage), blob + 36);
  EXPECT_EQ(codePage, 932u);
  EXPECT_EQ(payload, 0u);

  // ExitInstance unloads the library and clears both globals.
  app_.ExitInstance();
  EXPECT_EQ(g_hTranslateLib, nullptr);
  EXPECT_EQ(g_pfnTranslate, nullptr);
}

TEST_F(ConsoleAppTest, MissingDescramblerShowsOneBoxAndStartUpGoesOn) {
  // The library path points into an empty folder, so no library is found beside it.
  const std::string folder = testenv::MakeTempDir("nodescrambler");
  consoleapp::SetLibraryPathForTest(folder + "/libMenvik2.so");
  ASSERT_TRUE(app_.InitInstance());
  ASSERT_EQ(boxes_.size(), 1u);
  // One error box with OK; start-up still succeeds, and the folder comes from the overridden path.
  EXPECT_EQ(boxes_[0].text, Cp932("'libVrnTrans.so' は存在していません"));
  EXPECT_EQ(boxes_[0].caption, "KORV");
  EXPECT_EQ(boxes_[0].style, MB_ICONERROR | MB_OK);
  EXPECT_EQ(g_hTranslateLib, nullptr);
  EXPECT_EQ(g_pfnTranslate, nullptr);
  EXPECT_EQ(g_strModuleDir, folder);
  EXPECT_EQ(app_.m_strViewerPath, folder + "/dovuz32");
  // Without icon files every entry still gets its positions.
  EXPECT_EQ(app_.m_aIcons[10].nSmall, 11);
  EXPECT_EQ(app_.m_aIcons[11].nLarge, 10);
  EXPECT_EQ(app_.m_imlSmall.GetImageCount(), kAppIconCount);
}

TEST_F(ConsoleAppTest, DescramblerWithoutTheExportRunsWithoutMessage) {
  // Any shared library without the export will do.
  const std::string other = "/lib/x86_64-linux-gnu/libdl.so.2";
  // Skipped where that library does not exist.
  if (!std::filesystem::exists(other)) GTEST_SKIP() << other << " not found";
  const std::string folder = testenv::MakeTempDir("noexport");
  // Copied under the expected name, so it loads but the export lookup fails: the handle is set,
  // the function stays null and no box appears.
  std::filesystem::copy_file(other, folder + "/libVrnTrans.so");
  consoleapp::SetLibraryPathForTest(folder + "/libMenvik2.so");
  ASSERT_TRUE(app_.InitInstance());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_NE(g_hTranslateLib, nullptr);
  EXPECT_EQ(g_pfnTranslate, nullptr);
}

TEST_F(ConsoleAppTest, ReadsProfileFoldersFromSettingsFile) {
  struct Case {
    const char* name;
    std::string ini, profileDir, localDir;
  } cases[] = {
      {"both sections",
       "[Directories]\r\nInifileDirectory=/srv/profiles\r\n[LocalDirectories]\r\nInifileDirectory = /home/"
       "\x83\x65\x83\x58\x83\x67 \r\n",
       "/srv/profiles", "/home/\x83\x65\x83\x58\x83\x67"},
      {"no Directories section", "[LocalDirectories]\r\nInifileDirectory=/var/local\r\n", "", "/var/local"},
      {"no file", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(IniPath());
    if (!c.ini.empty()) WriteIni(c.ini);
    // A fresh application for each case, apart from the fixture's; in every case the key stays the
    // built-in kKeyCheck.
    CConsoleApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.m_strProfileDir, c.profileDir);
    EXPECT_EQ(app.m_strLocalProfileDir, c.localDir);
    EXPECT_EQ(g_programKey, std::to_array(vrn::kKeyCheck));
  }
}

TEST_F(ConsoleAppTest, ProgramKeyCanBeSetInSettingsFile) {
  // 32 hex digits make 16 bytes, so index 0 holds 0x00 and index 15 holds 0xFF.
  WriteIni("[Descrambler]\r\nProgramKey=00112233445566778899AABBCCDDEEFF\r\n");
  ASSERT_TRUE(app_.InitInstance());
  EXPECT_EQ(g_programKey[0], 0x00);
  EXPECT_EQ(g_programKey[15], 0xFF);
  // Shut down so the next start reads the rewritten file.
  app_.ExitInstance();

  // An unreadable value is reported on stderr with the setting's name, the key falls back to
  // kKeyCheck and start-up still succeeds.
  WriteIni("[Descrambler]\r\nProgramKey=not a key\r\n");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(app_.InitInstance());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ProgramKey"), std::string::npos);
  EXPECT_EQ(g_programKey, std::to_array(vrn::kKeyCheck));
}

TEST_F(ConsoleAppTest, AboutBoxShowsTitleAndClosesWithOk) {
  ASSERT_TRUE(app_.InitInstance());
  {
    // Built in its own scope, so this dialog is gone before OnAppAbout shows another.
    CAboutDlg dlg;
    EXPECT_EQ(dlg.GetTitle(), wxString::FromUTF8("バージョン情報"));
    auto* title = dynamic_cast<wxStaticText*>(dlg.FindWindow("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->GetLabel().StartsWith(wxString::FromUTF8("ファイル自動転送")));
    EXPECT_NE(dlg.FindWindow(wxID_OK), nullptr);
  }
  bool closed = false;
  // Runs inside the modal loop of OnAppAbout, finds the modal about box among the top-level
  // windows and ends it with OK; closed proves it was shown modally.
  wxTheApp->CallAfter([&closed] {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* about = dynamic_cast<CAboutDlg*>(w); about && about->IsModal()) {
        about->EndModal(wxID_OK);
        closed = true;
      }
  });
  app_.OnAppAbout();
  EXPECT_TRUE(closed);
}

// Runs last in this file's order on purpose: the library-wide start-up, once.
TEST(ConsoleAppStartUp, RunsOnceOnFirstCall) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  EXPECT_EQ(theApp.m_strIniFile, "vidiv.ini");
  EXPECT_EQ(theApp.m_imlLarge.GetImageCount(), kAppIconCount);
  // A changed value shows whether start-up ran a second time; it is put back for later users of
  // theApp.
  theApp.m_strIniFile = "changed";
  EXPECT_TRUE(EnsureConsoleAppStarted());
  EXPECT_EQ(theApp.m_strIniFile, "changed");  // not run again
  theApp.m_strIniFile = "vidiv.ini";
}
}  // namespace
