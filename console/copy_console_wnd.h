#pragma once
// The console view: the window that holds the server result list and carries the run control.
// The run control's logic is CRunControl's; this class gives it its windows (timers, the frame's
// close button, the Stop question, the open-dialog check), the transfer pool and the profile
// pages. Worker threads reach it only through its own dispatcher, which it shuts down before it
// waits for them at its end.
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/timer.h>

#include "console/run_control.h"
#include "platform/gui/ui_dispatcher.h"
#include "profiles/config_dest.h"
#include "profiles/config_server.h"
#include "transfer/server_result_list.h"
#include "transfer/transfer_pool.h"

class CServerItem;
class CServerResultListWnd;
class wxTopLevelWindow;

// What the view asks of the frame that owns it.
class IConsoleFrame {
 public:
  virtual ~IConsoleFrame() = default;
  // The frame's window; null while it has none.
  virtual wxTopLevelWindow* GetFrameWindow() = 0;
  // Applies the command flags to the command bars at once.
  virtual void RefreshCommandBars() = 0;
};

class CCopyConsoleWnd : public wxPanel, public CRunControl, public IServerResultListObserver {
 public:
  // Bits of m_dwViewFlags the view reads.
  enum : DWORD { VIEW_TOP_BAND_HIDDEN = 0x1000, VIEW_STATUS_BAR_HIDDEN = 0x2000 };
  enum : int { IDC_RESULT_LIST = 1000, IDC_STATUS_BAR = 1001 };
  static constexpr int kTopBand = 112;

  // The window is made later by Create; the set-up calls come first.
  CCopyConsoleWnd();
  ~CCopyConsoleWnd() override;

  // The window (WM_CREATE of the view): the result list filled from the server page, the
  // server profile of SetServerProfile opened, the first stage of an automatic run requested.
  // False when the list cannot be made. name is the window's text ("KORV", or "CopyConsole"
  // for an embedded view).
  bool Create(wxWindow* parent, const wxRect& rect, const std::string& name);

  // ---- Set-up ----
  void SetFrame(IConsoleFrame* frame) { m_pFrame = frame; }
  void SetServerProfile(const std::string& path) { m_strServerProfile = path; }
  int OpenDefaultDocument();
  DWORD GetViewFlags() const { return m_dwViewFlags; }
  void SetViewFlags(DWORD flags) { m_dwViewFlags = flags; }

  // ---- Window ----
  void MoveWnd(const wxRect& rect);
  int AddServerRow(CServerItem* entry);
  int FillServerList();

  // IServerResultListObserver: the commands of the list come later.
  void EditSelectedServers() override {}
  void OnContextMenu() override {}

  CConfigServer& ServerPage() { return m_pageServer; }
  CConfigDest& TransferPage() { return m_pageTransfer; }
  CServerResultListWnd* GetResultListWnd() const { return m_wndResultList; }
  // The number of modal dialogs open now.
  int GetOpenModalCount() const;

 protected:
  // CRunControl
  void SetStartTimerWindow(int id, int milliseconds) override;
  void KillStartTimerWindow(int id) override;
  bool IsModalOpen() const override;
  BOOL StartPool() override;
  void CancelPool() override;
  void ResetPool() override;
  bool HasServerProfile() const override;
  int GetTransferEntryCount() const override;
  int GetTransferDirection() const override;
  bool GetLogAutoSave() const override;
  std::string GetLogDirectory() const override;
  void OpenProfile(Profile page, const std::string& path) override;
  void ShowConsoleWindow(int mode) override;
  bool HasFrame() const override;
  void EnableCloseWindow(BOOL enable) override;
  void RefreshCommandBars() override;
  void CloseConsole() override;
  int ShowHideWindow(BOOL hide, const char* password) override;
  int AskStop() override;

 private:
  class ModalCounter;
  wxTopLevelWindow* FrameWindow() const;
  void OnTimerEvent(wxTimerEvent& event);
  void OnCloseWindow(wxCloseEvent& event);

  // The view's own dispatcher (made before the run control uses it).
  plat::gui::WxUiDispatcher m_dispatcher;
  CServerResultList m_listModel;
  DWORD m_dwViewFlags = 0;
  std::string m_strServerProfile;
  int m_cyStatusBar = 0;
  int m_cyTopBand = 0;
  IConsoleFrame* m_pFrame = nullptr;
  CServerResultListWnd* m_wndResultList = nullptr;
  CConfigServer m_pageServer;
  CConfigDest m_pageTransfer;
  // Declared after the pages: it is stopped and its workers waited for before the servers go.
  std::unique_ptr<CTransferPool> m_pool;
  wxTimer m_timerTransfer;
  wxTimer m_timerDatabase;
  wxTimer m_timerClose;
  std::unique_ptr<ModalCounter> m_modalCounter;
};
