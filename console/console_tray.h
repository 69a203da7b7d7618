#pragma once
// The console out of sight: its icon in the system tray (picture and tip) and its hidden state,
// with the kept hide dialog of a console hidden behind a password. The console is the frame
// when there is one, else the view's own window.
#include <functional>
#include <memory>
#include <string>

#include "platform/win_types.h"

class wxWindow;
class CConsoleTrayIcon;
class CCopyFrame;
class CHideWindowDlg;

class CConsoleTray {
 public:
  // onClick: the left button went down on the icon.
  explicit CConsoleTray(std::function<void()> onClick);
  ~CConsoleTray();
  CConsoleTray(const CConsoleTray&) = delete;
  CConsoleTray& operator=(const CConsoleTray&) = delete;

  // ---- The icon ----
  // Sets the icon with the picture of an icon-table entry and the tip (CP932); FALSE when the
  // toolkit refused it.
  BOOL AddIcon(int iconEntry, const std::string& tip);
  // FALSE when no icon was added.
  BOOL RemoveIcon();
  // Shows a new picture and tip on an added icon (nothing without one).
  void UpdateIcon(int iconEntry, const std::string& tip);
  bool IsIconAdded() const { return m_bIconAdded; }
  CConsoleTrayIcon* GetIcon() const { return m_pIcon.get(); }

  // ---- Hiding and showing ----
  // Hides the console. Without a password the hide dialog asks first (0 when it is cancelled);
  // with one (an unattended start) that password protects it. showWhenFinished takes the
  // dialog's choice. 1 when hidden.
  int Hide(CCopyFrame* frame, wxWindow* view, const char* password, BOOL& showWhenFinished);
  // Shows the console; a protected one first asks its password (0 when not given, 1 at once
  // while the prompt is already showing). showWhenFinished is cleared.
  int Show(CCopyFrame* frame, wxWindow* view, BOOL& showWhenFinished);
  // The kept hide dialog of a protected hidden console, else null.
  CHideWindowDlg* GetHideDialog() const { return m_pHideDlg.get(); }
  // The console closes: a password prompt showing now gives way.
  void CancelPasswordPrompt();
  // The end of the console: the hide dialog goes, then the icon.
  void Close();

 private:
  std::function<void()> m_onClick;
  std::unique_ptr<CConsoleTrayIcon> m_pIcon;
  bool m_bIconAdded = false;
  std::unique_ptr<CHideWindowDlg> m_pHideDlg;
};
