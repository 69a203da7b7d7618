#pragma once
// The console's icon in the system tray (a wxTaskBarIcon): its picture and tip, and the left
// button going to the view. Where there is no tray the icon is still set; it shows nowhere and the
// console minimises instead of hiding (CCopyFrame::HideConsole).
#include <functional>
#include <memory>
#include <string>

class wxTaskBarIcon;
class wxIcon;

class CConsoleTrayIcon {
 public:
  // onLeftDown: the left button went down on the icon (right and double clicks do nothing).
  explicit CConsoleTrayIcon(std::function<void()> onLeftDown);
  ~CConsoleTrayIcon();
  CConsoleTrayIcon(const CConsoleTrayIcon&) = delete;
  CConsoleTrayIcon& operator=(const CConsoleTrayIcon&) = delete;

  // Adds or modifies the icon; tip in CP932. False when the toolkit refused it.
  bool Set(const wxIcon& icon, const std::string& tipCp932);
  void Remove();
  bool IsInstalled() const;
  // The tip last set (CP932).
  const std::string& GetTip() const { return m_strTip; }
  // Whether a tray is there to hold the icon.
  static bool IsTrayAvailable();
  // The toolkit's object, for tests that click it.
  wxTaskBarIcon* GetTaskBarIcon() const { return m_icon.get(); }

 private:
  std::unique_ptr<wxTaskBarIcon> m_icon;
  std::string m_strTip;
};
