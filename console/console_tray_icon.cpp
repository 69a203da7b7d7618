/*
 * Wraps one wxTaskBarIcon: the constructor sends its left-button event to the callback, Set
 * replaces picture and tip and keeps the tip, and Remove takes the icon out only while it is
 * installed.
 */
#include "console/console_tray_icon.h"

#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/taskbar.h>

#include "platform/gui/wx_text.h"

CConsoleTrayIcon::CConsoleTrayIcon(std::function<void()> onLeftDown) : m_icon(std::make_unique<wxTaskBarIcon>()) {
  m_icon->Bind(wxEVT_TASKBAR_LEFT_DOWN, [fn = std::move(onLeftDown)](wxTaskBarIconEvent&) {
    if (fn) fn();
  });
}

CConsoleTrayIcon::~CConsoleTrayIcon() {
  Remove();
  // The toolkit may still hold events for the icon: it goes once they have been handled.
  wxTaskBarIcon* icon = m_icon.release();
  icon->Destroy();
}

bool CConsoleTrayIcon::Set(const wxIcon& icon, const std::string& tipCp932) {
  m_strTip = tipCp932;
  // An icon that is not ok is passed as an empty bundle.
  return m_icon->SetIcon(icon.IsOk() ? wxBitmapBundle(icon) : wxBitmapBundle(), plat::gui::ToWx(tipCp932));
}

void CConsoleTrayIcon::Remove() {
  if (m_icon && m_icon->IsIconInstalled()) m_icon->RemoveIcon();
}

bool CConsoleTrayIcon::IsInstalled() const { return m_icon && m_icon->IsIconInstalled(); }

bool CConsoleTrayIcon::IsTrayAvailable() { return wxTaskBarIcon::IsAvailable(); }
