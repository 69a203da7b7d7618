/*
 * Keeps the console's tray icon and its hide dialog together. AddIcon makes the CConsoleTrayIcon
 * on first use and records whether the toolkit accepted the picture, and UpdateIcon and RemoveIcon
 * act only after such an accepted add. Hide makes or reuses the hide dialog and keeps it only when
 * it protects the console, so its presence is what makes Show ask for the password first. Close
 * drops the dialog, then the icon.
 */
#include "console/console_tray.h"

#include <utility>

#include <wx/artprov.h>

#include "console/console_app.h"
#include "console/console_dialogs.h"
#include "console/console_tray_icon.h"
#include "console/copy_frame.h"
#include "console/hide_window_dlg.h"
#include "platform/gui/message_box.h"

namespace {
wxIcon TrayPicture(int entry) {
  // An entry outside the icon table, or one without a loaded small icon, falls back to the stock
  // information icon at 16x16.
  if (entry >= 0 && entry < kAppIconCount && theApp.m_aIcons[entry].hIconSmall.IsOk())
    return theApp.m_aIcons[entry].hIconSmall;
  return wxArtProvider::GetIcon(wxART_INFORMATION, wxART_OTHER, wxSize(16, 16));
}
}  // namespace

CConsoleTray::CConsoleTray(std::function<void()> onClick) : m_onClick(std::move(onClick)) {}

CConsoleTray::~CConsoleTray() { Close(); }

BOOL CConsoleTray::AddIcon(int iconEntry, const std::string& tip) {
  // The icon object outlives RemoveIcon and is reused by a later add, keeping the click callback
  // it was made with.
  if (!m_pIcon) m_pIcon = std::make_unique<CConsoleTrayIcon>(m_onClick);
  // A refused re-add clears the flag, so UpdateIcon then does nothing.
  m_bIconAdded = m_pIcon->Set(TrayPicture(iconEntry), tip);
  return m_bIconAdded ? TRUE : FALSE;
}

BOOL CConsoleTray::RemoveIcon() {
  if (!m_bIconAdded) return FALSE;
  if (m_pIcon) m_pIcon->Remove();
  m_bIconAdded = false;
  return TRUE;
}

void CConsoleTray::UpdateIcon(int iconEntry, const std::string& tip) {
  if (m_bIconAdded && m_pIcon) m_pIcon->Set(TrayPicture(iconEntry), tip);
}

int CConsoleTray::Hide(CCopyFrame* frame, wxWindow* view, const char* password, BOOL& showWhenFinished) {
  wxWindow* target = frame ? static_cast<wxWindow*>(frame) : view;
  if (!m_pHideDlg) m_pHideDlg = std::make_unique<CHideWindowDlg>();
  if (password != nullptr) {
    m_pHideDlg->SetPassword(password);
  } else if (ConsoleDialogs().RunHideDialog(*m_pHideDlg, target) != IDOK) {
    // A cancelled dialog goes with its settings and the console stays shown.
    m_pHideDlg.reset();
    return 0;
  }
  showWhenFinished = m_pHideDlg->GetShowWhenFinished();
  // An unprotected dialog is dropped here, so Show shows at once.
  if (!m_pHideDlg->IsProtected()) m_pHideDlg.reset();
  if (frame) {
    frame->HideConsole();
  } else {
    view->Hide();
  }
  return 1;
}

int CConsoleTray::Show(CCopyFrame* frame, wxWindow* view, BOOL& showWhenFinished) {
  if (m_pHideDlg) {
    if (m_pHideDlg->IsOpen()) return 1;  // its prompt is showing already
    // A console minimised in place of hidden that the window manager restored stays out of
    // sight until the password is given.
    if (frame && frame->IsConsoleHidden()) frame->HideConsole();
    if (m_pHideDlg->DoModal(nullptr) != IDOK) return 0;
    // Once the password is given the dialog goes, and a later Show no longer asks.
    m_pHideDlg.reset();
  }
  if (frame) {
    frame->ShowConsole();
  } else {
    view->Show();
    view->Raise();
  }
  showWhenFinished = FALSE;
  return 1;
}

void CConsoleTray::CancelPasswordPrompt() {
  if (m_pHideDlg && m_pHideDlg->IsOpen()) m_pHideDlg->Cancel();
}

void CConsoleTray::Close() {
  m_pHideDlg.reset();
  RemoveIcon();
  m_pIcon.reset();
}
