#pragma once
// The help command's window: the console's help book ("Ostrel2.htb", a wxWidgets HTML help book)
// beside the library, shown at its start page. A second command brings the same window forward.
#include <memory>
#include <string>

class wxFrame;
class wxHtmlHelpController;
class wxWindow;

class CConsoleHelp {
 public:
  static constexpr const char* kBookName = "Ostrel2.htb";

  CConsoleHelp();
  ~CConsoleHelp();
  CConsoleHelp(const CConsoleHelp&) = delete;
  CConsoleHelp& operator=(const CConsoleHelp&) = delete;

  // Raises the open help window, else opens the book at its start page. A book that cannot be
  // opened is reported (string 315 with the path, caption 316) with parent as the owner of the
  // box; without the library's folder nothing happens. True when the window shows.
  bool Show(wxWindow* parent);
  // The help window while it exists.
  wxFrame* GetWindow() const;
  // Keeps a window wholly on its screen's work area.
  static void FitOnScreen(wxWindow& window);
  // The book's path (code page 932), empty when the library's folder is unknown.
  static std::string BookPath();

 private:
  std::unique_ptr<wxHtmlHelpController> m_controller;
};
