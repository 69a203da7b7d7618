// Application object of the console library.
#include "console/console_app.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <utility>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/settings.h>

#include "console/about_dlg.h"
#include "console/profile_windows.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/gui/label_mnemonics.h"
#include "platform/gui/window_placement.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

// The order here fixes each entry's index in m_aIcons, and callers index that table directly (the
// About box reads entry 0).
const std::array<int, kAppIconCount> kAppIconIds = {
    IDI_SERVER,
    IDI_SERVER_DONE,
    IDI_SERVER_ERROR,
    IDI_WORKGROUP,
    IDI_COMPUTER,
    IDI_FOLDER,
    IDI_DOCUMENT,
    IDI_PROPERTIES,
    IDI_TRANSFER,
    IDI_RECEIVE,
    IDI_DATABASE,
    IDI_SEND,
    IDI_DRIVE,
    IDI_REMOVABLE_DRIVE,
    IDI_EDITOR,
    IDI_REMOTE_FOLDER,
    IDI_FIND,
    IDI_LOCK,
    IDI_CATALOG_NODE,
    IDI_SCRIPT,
    IDI_OFFICE_DOCUMENT,
    IDI_STOP,
    IDI_USERS,
    IDI_CALENDAR,
    IDI_APPOINTMENT,
    IDI_SEARCH,
    IDI_TABLE,
    IDI_HELP,
    IDI_INSTALLER,
};

CConsoleApp theApp;

std::string g_strModuleDir;
void* g_hTranslateLib = nullptr;
VrnTranslateFn g_pfnTranslate = nullptr;
std::string g_strAppTitle;
// This starts as the built-in default; InitInstance resets it and may replace it from the settings
// file.
std::array<unsigned char, 16> g_programKey = std::to_array(vrn::kKeyCheck);

namespace consoleapp {
namespace {
// Guards the test override between SetLibraryPathForTest and LibraryPathUtf8.
std::mutex g_pathMutex;
std::optional<std::string> g_libraryPathForTest;
}  // namespace

std::string NormalizePath(const std::string& path) {
  // Code page 932 trail bytes are never '/' or '.', so the names can be taken byte by byte.
  return std::filesystem::path(path).lexically_normal().string();
}

ModulePaths ComposeModulePaths(const std::string& libraryPath) {
  ModulePaths paths;
  // Example "/opt/app/libconsole.so" gives moduleDir "/opt/app" and viewerPath "/opt/app/dovuz32".
  // A path without '/' leaves moduleDir empty and gives the bare "dovuz32".
  const std::size_t slash = plat::cp932::ReverseFind(libraryPath, '/');
  if (slash != std::string::npos) paths.moduleDir = libraryPath.substr(0, slash);
  paths.viewerPath = (slash == std::string::npos ? std::string() : paths.moduleDir + "/") + kViewerName;
  return paths;
}

std::optional<std::array<unsigned char, 16>> ParseProgramKey(const std::string& text) {
  // Each pair of hex digits becomes one byte; both letter cases are accepted.
  if (text.size() != 32) return std::nullopt;
  std::array<unsigned char, 16> key{};
  for (std::size_t i = 0; i < 32; ++i) {
    const char c = text[i];
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return std::nullopt;
    // The byte is shifted left by four and the new digit is added, so the first digit of a pair
    // ends up as the high half. Example "1F": key[0] becomes 0x01, then 0x1F.
    key[i / 2] = static_cast<unsigned char>(key[i / 2] << 4 | v);
  }
  return key;
}

std::string LibraryPathUtf8() {
  {
    std::lock_guard lock(g_pathMutex);
    // An override set by a test is returned as is, without any lookup.
    if (g_libraryPathForTest) return *g_libraryPathForTest;
  }
  Dl_info info{};
  link_map* map = nullptr;
  std::string path;
  // dladdr1 with RTLD_DL_LINKMAP finds the loaded object that contains this function. Its l_name
  // is empty for the main program, which falls through to /proc/self/exe.
  if (dladdr1(reinterpret_cast<void*>(&LibraryPathUtf8), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) &&
      map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
    path = map->l_name;
  } else {
    // Linked into the program itself.
    std::error_code ec;
    path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return {};
  }
  std::error_code ec;
  // A relative l_name is made absolute against the current directory; any error gives "".
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? std::string() : absolute.lexically_normal().string();
}

void SetLibraryPathForTest(std::optional<std::string> pathUtf8) {
  std::lock_guard lock(g_pathMutex);
  g_libraryPathForTest = std::move(pathUtf8);
}
}  // namespace consoleapp

namespace {
// The picture drawn on the window background colour, as the lists show their icons.
wxBitmap OnBackground(const wxImage& picture, const wxColour& background) {
  wxImage image = picture.Copy();
  if (image.HasAlpha()) {
    const int count = image.GetWidth() * image.GetHeight();
    unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    const unsigned char bg[3] = {background.Red(), background.Green(), background.Blue()};
    for (int p = 0; p < count; ++p) {
      for (int c = 0; c < 3; ++c) {
        unsigned char& v = rgb[p * 3 + c];
        // Alpha blend with rounding. Example: v=200, alpha=128, background 255 gives
        // (25600+32385+127)/255 = 227.
        v = static_cast<unsigned char>((v * alpha[p] + bg[c] * (255 - alpha[p]) + 127) / 255);
      }
    }
    image.ClearAlpha();
  } else if (image.HasMask()) {
    // The mask colour is painted with the background and the mask dropped, so no pixel stays
    // transparent.
    image.Replace(image.GetMaskRed(), image.GetMaskGreen(), image.GetMaskBlue(), background.Red(),
                  background.Green(), background.Blue());
    image.SetMask(false);
  }
  return wxBitmap(image);
}

// The icon picture of the given size; an empty picture when the file cannot be read, so that
// every entry still gets its list positions.
wxImage LoadIconImage(const std::string& dirUtf8, int iconId, int size, bool& missing) {
  // Example for id N: size 32 reads "icon_N.png" and size 16 reads "icon_N_16.png".
  const std::string file = dirUtf8 + "/icon_" + std::to_string(iconId) + (size == 16 ? "_16" : "") + ".png";
  wxImage image;
  if (!dirUtf8.empty() && wxFileExists(wxString::FromUTF8(file))) {
    // wxLogNull suppresses wx error reports for a file that fails to decode; the check below
    // handles that case.
    wxLogNull quiet;
    image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
  }
  // A wrong size also counts as missing. A fully transparent picture of the right size is used
  // instead, so every entry still takes its slot in both lists. The flag is only ever set here;
  // InitInstance clears it before the loop.
  if (!image.IsOk() || image.GetWidth() != size || image.GetHeight() != size) {
    missing = true;
    image.Create(size, size);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), size * size, 0);
  }
  return image;
}

wxIcon ToIcon(const wxImage& image) {
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(image));
  return icon;
}

// Converts UTF-8 text to code page 932; text that cannot be converted becomes "".
std::string Utf8Text(const char* utf8) { return plat::cp932::FromUtf8(utf8).value_or(std::string()); }
}  // namespace

CConsoleApp::~CConsoleApp() {
  // ExitInstance runs here only when the object is still started, so the descrambler is not closed
  // twice.
  if (m_bRunning) ExitInstance();
}

BOOL CConsoleApp::InitInstance() {
  m_bRunning = true;
  plat::gui::KeepDialogsOnScreen();
  plat::gui::LetLabelsFocusTheirFields();
  const std::string libraryPathUtf8 = consoleapp::LibraryPathUtf8();
  std::string moduleDirUtf8;
  if (const std::size_t slash = libraryPathUtf8.rfind('/'); slash != std::string::npos)
    moduleDirUtf8 = libraryPathUtf8.substr(0, slash);
  m_strIconDirUtf8 = moduleDirUtf8.empty() ? std::string() : moduleDirUtf8 + "/icons";

  m_strIniFile = "vidiv.ini";

  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  // The lists are emptied so that the position returned by each Add counts up from 0 in loop
  // order.
  m_imlSmall.RemoveAll();
  m_imlLarge.RemoveAll();
  // A FALSE result makes EnsureConsoleAppStarted call ExitInstance and mark the start-up as
  // failed.
  if (!m_imlSmall.Create(16, 16, false, kAppIconCount)) return FALSE;
  if (!m_imlLarge.Create(32, 32, false, kAppIconCount)) return FALSE;

  // Entry 11 before entry 10: entry 10 gets list position 11 and entry 11 position 10.
  m_bIconMissing = false;
  for (int index = 0; index < kAppIconCount; ++index) {
    const int entry = index == 10 ? 11 : index == 11 ? 10 : index;
    AddIcon(entry, kAppIconIds[entry]);
  }
  if (m_bIconMissing)
    std::fprintf(stderr, "icons missing in %s\n", m_strIconDirUtf8.empty() ? "(unknown folder)" : m_strIconDirUtf8.c_str());

  // Both folders are "" when the key or the file is absent.
  m_strProfileDir = plat::GetPrivateProfileString("Directories", "InifileDirectory", "", m_strIniFile);
  m_strLocalProfileDir = plat::GetPrivateProfileString("LocalDirectories", "InifileDirectory", "", m_strIniFile);

  // The program key may be set in the settings file; the default matches the descrambler.
  g_programKey = std::to_array(vrn::kKeyCheck);
  const std::string keyText = plat::GetPrivateProfileString("Descrambler", "ProgramKey", "", m_strIniFile);
  if (!keyText.empty()) {
    if (auto key = consoleapp::ParseProgramKey(keyText)) g_programKey = *key;
    else std::fprintf(stderr, "vidiv.ini: [Descrambler] ProgramKey is not 32 hex digits; the default key is used\n");
  }

  g_hTranslateLib = nullptr;
  g_pfnTranslate = nullptr;
  if (!moduleDirUtf8.empty()) {
    const std::string path = moduleDirUtf8 + "/" + consoleapp::kDescramblerName;
    // RTLD_NOW resolves all symbols at load time, so a missing dependency shows up here as a null
    // handle. RTLD_LOCAL keeps the library's symbols out of the global scope.
    g_hTranslateLib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (g_hTranslateLib != nullptr) {
    // If the export is missing, the library stays loaded while g_pfnTranslate stays null.
    g_pfnTranslate = reinterpret_cast<VrnTranslateFn>(dlsym(g_hTranslateLib, VRN_TRANSLATE_EXPORT));
  } else {
    // A missing library is reported but does not fail start-up; the function still returns TRUE.
    plat::gui::MessageBox(nullptr, Utf8Text("'libVrnTrans.so' は存在していません"), plat::LoadString(IDS_TRANSFER_TITLE),
                          MB_ICONERROR | MB_OK);
  }

  g_strModuleDir.clear();
  m_strViewerPath.clear();
  if (!libraryPathUtf8.empty()) {
    // The paths are composed in code page 932. If the conversion fails, g_strModuleDir and
    // m_strViewerPath stay empty.
    if (auto path = plat::cp932::FromUtf8(libraryPathUtf8)) {
      consoleapp::ModulePaths paths = consoleapp::ComposeModulePaths(*path);
      g_strModuleDir = std::move(paths.moduleDir);
      m_strViewerPath = std::move(paths.viewerPath);
    } else {
      std::fprintf(stderr, "the library's folder %s cannot be written in code page 932\n", moduleDirUtf8.c_str());
    }
  }

  g_strAppTitle = plat::LoadString(IDS_APP_NAME);
  return TRUE;
}

int CConsoleApp::ExitInstance() {
  if (g_hTranslateLib != nullptr) {
    // The function pointer points into the library, so it is cleared before dlclose unmaps that
    // library.
    g_pfnTranslate = nullptr;
    dlclose(g_hTranslateLib);
    g_hTranslateLib = nullptr;
  }
  // Clearing the flag keeps the destructor from calling ExitInstance again.
  m_bRunning = false;
  return 0;
}

void CConsoleApp::AddIcon(int index, int iconId) {
  APPICON& icon = m_aIcons[index];
  const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  const wxImage large = LoadIconImage(m_strIconDirUtf8, iconId, 32, m_bIconMissing);
  const wxImage small = LoadIconImage(m_strIconDirUtf8, iconId, 16, m_bIconMissing);
  icon.hIcon = ToIcon(large);
  // The list images are flattened onto the system window colour, while hIcon and hIconSmall keep
  // their alpha.
  icon.nSmall = m_imlSmall.Add(OnBackground(small, background));
  icon.nLarge = m_imlLarge.Add(OnBackground(large, background));
  icon.hIconSmall = ToIcon(small);
}

void CConsoleApp::OnAppAbout() {
  CAboutDlg dlg;
  dlg.ShowModal();
}

namespace {
// Starting marks a start-up in progress, and Failed is permanent: there is no retry.
enum class StartState { NotStarted, Starting, Started, Failed };
// Recursive so that a call from the same thread during InitInstance (for example from an event
// handled while its message box is open) reaches the Starting case instead of deadlocking.
std::recursive_mutex g_startMutex;
StartState g_startState = StartState::NotStarted;
}  // namespace

bool EnsureConsoleAppStarted() {
  std::lock_guard lock(g_startMutex);
  switch (g_startState) {
    case StartState::Started: return true;
    case StartState::Failed: return false;
    case StartState::Starting: return false;  // called again from inside the start-up's own message box
    case StartState::NotStarted: break;
  }
  if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
    std::fprintf(stderr, "console library: start-up needs a running wx application\n");
    return false;
  }
  // Set before InitInstance so that any re-entry made during it returns false.
  g_startState = StartState::Starting;
  if (theApp.InitInstance()) {
    g_startState = StartState::Started;
    return true;
  }
  // A failed start-up still releases whatever it loaded before the state becomes Failed.
  theApp.ExitInstance();
  g_startState = StartState::Failed;
  return false;
}

void EndConsoleApp() {
  std::lock_guard lock(g_startMutex);
  if (g_startState == StartState::Started) theApp.ExitInstance();
}
