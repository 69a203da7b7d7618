#pragma once
// The console library's application object: the start-up that every console shares (profile
// folders from "vidiv.ini", the icon table with its two image lists, the descrambler binding,
// the library's folder, the viewer path, the title of the scheduling code's boxes).
#include <array>
#include <optional>
#include <string>

#include <wx/icon.h>
#include <wx/imaglist.h>

#include "console/profile_windows.h"
#include "descrambler/vrn_translate.h"
#include "platform/win_types.h"

// One entry of the icon table. List controls use the positions, property pages and dialogs the
// default-size icon, the status bar and the tray the 16x16 one. The icons are shared: windows
// that show them never destroy them.
struct APPICON {
  int nSmall = -1;    // position in CConsoleApp::m_imlSmall
  int nLarge = -1;    // position in CConsoleApp::m_imlLarge
  wxIcon hIcon;       // default icon size (32x32)
  wxIcon hIconSmall;  // 16x16
};

constexpr int kAppIconCount = 29;
// The icon resource id of each entry of the table, by index.
extern const std::array<int, kAppIconCount> kAppIconIds;

class CConsoleApp {
 public:
  CConsoleApp() = default;
  ~CConsoleApp();
  CConsoleApp(const CConsoleApp&) = delete;
  CConsoleApp& operator=(const CConsoleApp&) = delete;

  // Start-up; FALSE when an image list cannot be made. Needs a running wx application.
  BOOL InitInstance();
  // Frees the descrambler; returns the exit code (0).
  int ExitInstance();
  // Fills entry index of the icon table from icon resource iconId and appends it to both lists.
  void AddIcon(int index, int iconId);
  // Shows the About box (ID_APP_ABOUT).
  void OnAppAbout();
  // The context the console's profile pages are made with: the windows of the profile models.
  const CProfileContext& ProfileContext() const { return m_profileWindows.Context(); }
  // Position of an icon table entry in m_imlSmall; -1 for an index outside the table.
  int SmallImagePos(int entry) const {
    return entry >= 0 && entry < kAppIconCount ? m_aIcons[entry].nSmall : -1;
  }

  std::string m_strViewerPath;       // the inventory viewer beside the library; empty when the library's path is unknown
  std::string m_strIniFile;          // "vidiv.ini"
  std::string m_strLocalProfileDir;  // [LocalDirectories] InifileDirectory
  std::string m_strProfileDir;       // [Directories] InifileDirectory: first folder of the profile file dialogs
  wxImageList m_imlLarge;            // 32x32
  wxImageList m_imlSmall;            // 16x16
  APPICON m_aIcons[kAppIconCount];

 private:
  CProfileWindows m_profileWindows;
  bool m_bRunning = false;
  std::string m_strIconDirUtf8;
  bool m_bIconMissing = false;
};

// The one application object of the library.
extern CConsoleApp theApp;

// Library-wide values, set during start-up only.
extern std::string g_strModuleDir;      // folder of the console library, no trailing '/'
extern void* g_hTranslateLib;           // the descrambling library, null when it could not be loaded
extern VrnTranslateFn g_pfnTranslate;   // its VrnTranslate, null when missing
extern std::string g_strAppTitle;       // string 252
// The key passed with every call of g_pfnTranslate: [Descrambler] ProgramKey of "vidiv.ini"
// (32 hex digits) when present and valid, else the built-in default.
extern std::array<unsigned char, 16> g_programKey;

// Runs theApp's start-up once, on the first call (the library's exports call it before they
// do anything else); later calls return the first result. False means the start-up failed and
// the calling export fails. Needs a running wx application.
bool EnsureConsoleAppStarted();
// Runs theApp.ExitInstance when the start-up ran (at the end of the process otherwise).
void EndConsoleApp();

namespace consoleapp {
struct ModulePaths {
  std::string moduleDir;   // up to, not including, the last '/'
  std::string viewerPath;  // the viewer in that folder
};
// Folder and viewer path for the library's full path (code page 932).
ModulePaths ComposeModulePaths(const std::string& libraryPath);
// A path with its "." and ".." names resolved as written (no file system access).
std::string NormalizePath(const std::string& path);
// The file name of the viewer beside the library.
inline constexpr const char* kViewerName = "dovuz32";
// The file name of the descrambling library beside the console library.
inline constexpr const char* kDescramblerName = "libVrnTrans.so";
// 32 hex digits to 16 bytes; nullopt for anything else.
std::optional<std::array<unsigned char, 16>> ParseProgramKey(const std::string& text);
// The full path (UTF-8) of the file that holds this code: the console library, or the program
// the code is linked into; empty when it cannot be found.
std::string LibraryPathUtf8();
// Tests place the library elsewhere (nullopt: the real path again).
void SetLibraryPathForTest(std::optional<std::string> pathUtf8);
}  // namespace consoleapp
