#pragma once
// The console view: it holds the server result list and carries the run control. The run
// control's logic is CRunControl's; this class gives it the view's window (made on demand by
// CreateWnd: timers, the close of the view, the Stop question, the open-dialog check), the
// frame, the transfer pool and the profile pages. Worker threads reach it only through its own
// dispatcher, which it shuts down before it waits for them at its end.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/console_status_bar.h"
#include "console/frame_view.h"
#include "console/run_control.h"
#include "database/config_db.h"
#include "database/db_pane.h"
#include "database/db_builder.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/shutdown_inhibitor.h"
#include "profiles/config_dest.h"
#include "profiles/config_general.h"
#include "profiles/config_server.h"
#include "transfer/server_result_list.h"
#include "transfer/transfer_pool.h"

class CConfig;
class CConsoleHelp;
class CConsoleTrayIcon;
class CCopyFrame;
class CHideWindowDlg;
class CServerItem;
class CServerResultListWnd;

class CCopyConsoleWnd : public CRunControl,
                        public IFrameView,
                        public IServerResultListObserver,
                        public IDBPaneOwner {
 public:
  enum : int { IDC_RESULT_LIST = 1000, IDC_STATUS_BAR = 1001 };
  static constexpr int kTopBand = 112;

  CCopyConsoleWnd();
  ~CCopyConsoleWnd() override;

  // ---- IFrameView: set-up before the window exists ----
  void SetFrame(CCopyFrame* frame) override { m_pFrame = frame; }
  void SetServerProfile(const std::string& path) override { m_strServerProfile = path; }
  int OpenDocument(const char* taskFile) override { return CRunControl::OpenDocument(taskFile); }
  void SetAutoRun(int value) override { CRunControl::SetAutoRun(value); }
  void SetStartHidden(const std::string& password) override { CRunControl::SetStartHidden(password); }
  void SetExitWhenDone() override { CRunControl::SetExitWhenDone(); }
  DWORD GetViewFlags() const override { return m_dwViewFlags; }
  void SetViewFlags(DWORD flags) override;
  void SetCommandsEnabled(BOOL enabled) override { m_bCommandsEnabled = enabled; }
  void SetStopEnabled(BOOL enabled) override { m_bStopEnabled = enabled; }

  // ---- IFrameView: the window ----
  // WM_CREATE of the view: the result list filled from the server page, the server profile of
  // SetServerProfile opened, the first stage of an automatic run requested. False when the
  // list cannot be made.
  bool CreateWnd(wxWindow* parent, const wxRect& rect, const std::string& text, int id) override;
  wxWindow* GetWnd() const override;
  void DestroyWnd() override;
  void MoveWnd(const wxRect& rect) override;
  bool OnCommand(int id) override;
  FrameViewState GetState() const override;

  // ---- IFrameView: tray, hiding, session end, close ----
  // The tray icon with the current tip; only for a frame whose window exists.
  BOOL AddTrayIcon() override;
  BOOL RemoveTrayIcon() override;
  void HideAtStartup() override;
  // The left button on the tray icon (or a restore of a console minimised in place of hidden)
  // shows the console, asking the password of a protected one.
  void OnTrayNotify(UINT mouseMessage) override;
  BOOL QueryEndSession(BOOL logOff) override;
  // The save questions of the changed profiles; 0 when a save the user asked for did not happen.
  int PromptSaveProfiles() override;
  BOOL IsRunning() const override { return CRunControl::IsRunning(); }
  // The hide command: the hide dialog, then the console goes to the tray.
  void OnHide();
  // An automatic run is under way (running, armed, a stage pending, or its close coming).
  bool IsUnattended() const;
  bool IsTrayIconAdded() const { return m_bTrayIconAdded != FALSE; }
  CConsoleTrayIcon* GetTrayIconObject() const { return m_pTrayIcon.get(); }
  // The kept hide dialog of a protected hidden console, else null.
  CHideWindowDlg* GetHideDialog() const { return m_pHideDlg.get(); }
  bool IsShowWhenFinished() const { return m_bShowWhenFinished != FALSE; }
  bool IsShutdownInhibited() const { return m_inhibitor.IsHeld(); }
  BOOL HasRunFailed() const override { return CRunControl::HasRunFailed() ? TRUE : FALSE; }

  int OpenDefaultDocument();
  int AddServerRow(CServerItem* entry);
  // The transfer profile's known directories from the general profile, then the rows.
  int FillServerList();
  // The general profile's directories (and their parent folders) become the transfer profile's
  // known directories.
  void UpdateCommonDirectories();
  // The status bar shows the concurrency, the transfer profile's path and the server count.
  void UpdateTransferStatus();
  // Shows or hides the status bar and lays the view out again.
  void ShowStatusBar(BOOL show);
  // A command's tip is asked for: the status bar shows it.
  void OnToolTipText(int commandId) override;

  // IServerResultListObserver: the double-click edits the selected servers; the right-click
  // shows nothing.
  void EditSelectedServers() override;
  void OnContextMenu() override {}

  // ---- Commands (routed by OnCommand from the command table) ----
  void OnServerProfileNew();
  void OnServerProfileOpen();
  void OnServerProfileSave();
  void OnServerAdd();
  void OnServerDelete();
  void OnServerEdit() { EditSelectedServers(); }
  void OnExcludeSelected();
  void OnIncludeAll();
  void OnConfigure();
  void OnTransferSettings();
  // Stop during a run, cancels an armed start, else the start dialog.
  void OnTransferStart();
  void OnListLargeIcons();
  void OnListSmallIcons();
  void OnListList();
  void OnListDetails();
  void OnViewTopBand();
  void OnViewStatusBar();
  void OnTransferConsole();
  void OnDatabaseConsole();
  void OnConsoleMenu() {}
  void OnTransferWizard();
  void OnScheduleAdd();
  void OnScheduleDelete();
  void OnNtConsole();
  void OnIndexSearch();
  void OnHelp();
  void OnInventoryViewer();
  // Shows or hides the space above the lists and lays the view out again.
  void ShowTopBand(BOOL show);
  // The selected rows of the result list, top to bottom (none without a window).
  std::vector<int> GetSelectedRows() const;
  CConsoleHelp* GetHelp() const { return m_help.get(); }

  // ---- The database console (copy_console_wnd_database.cpp) ----
  // A database command by id; false for any other id.
  bool OnDatabaseCommand(int id);
  void OnDatabaseProfileNew();
  void OnDatabaseProfileOpen();
  void OnDatabaseProfileSave();
  void OnKeyAdd();
  void OnKeyDelete();
  void OnKeyEdit() { EditSelectedKeys(); }
  void OnDatabaseCreate();
  void OnDatabaseSettings();
  void OnOdbcAdministrator();
  void OnItemSearch();
  void OnDatabaseWizard();
  // The pane rebuilds its tabs from the database page.
  int RefreshDatabasePane();
  // The status bar shows the database page's key count and profile path.
  void UpdateDatabaseStatus();
  // IDBPaneOwner: the pane's double click and the key edit command.
  void EditSelectedKeys() override;
  CDBTabView* GetDatabasePane() const { return m_wndDatabasePane; }
  // The database profile or its keys cannot change now (a run reads them); says so when a
  // window can show it.
  bool RefuseDatabaseChange();
  void OnDatabaseCreationStarting() override;
  void OnRecordRead(const CCatalogRecord& record) override;
  void OnFileFinished() override;
  void OnDatabaseCreationFinished() override;

  CConfigServer& ServerPage() { return m_pageServer; }
  CConfigDest& TransferPage() { return m_pageTransfer; }
  CConfigDB& DatabasePage() { return m_pageDatabase; }
  CDBBuilder& Builder() { return *m_builder; }
  CConfigGeneral& GeneralPage() { return m_pageGeneral; }
  CConsoleStatusBar& StatusBar() { return m_wndStatusBar; }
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
  BOOL StartBuilder() override;
  void CancelBuilder() override;
  void ResetBuilder() override;
  bool FinishBuilderRun(DWORD& error) override;
  std::vector<std::string> GetDatabaseRunNotes() override;
  int GetFoundFileCount() const override;
  bool HasDatabaseProfile() const override;
  bool CreatesDatabase() const override;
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
  void ApplyTrayTip() override;
  bool StartRefreshTimer() override;
  void StopRefreshTimer() override;
  // Adds the database pane's records and statistics recorded since the last refresh.
  void RefreshRunView() override;
  void BeginRun() override;
  void OnRunFinished() override;
  // The profile pages whose changes the close and the session end offer to save.
  virtual std::vector<CConfig*> ProfilePagesToSave();
  void ShowRunError(const std::string& text) override;
  bool CredentialsForShareOf(const std::string& path, std::optional<std::string>& password,
                             std::optional<std::string>& account) const override;

 private:
  class Window;
  class ModalCounter;
  class SessionHost;
  void OnWindowTimer(int id);
  // The list style of a view-state bit (0x10, 0x20, 0x40, 0x80).
  void SetListStyle(DWORD styleBit);
  // Shows the result list in the style the view flags name.
  void ApplyListStyle();
  // The window the command dialogs belong to (the frame, else the view's window).
  wxWindow* DialogParent() const;
  // After the rows were rebuilt: the finished count shows 0 and the servers are recounted.
  void ResetServerCounts();

  // The view's own dispatcher; the run control keeps a reference from its construction on.
  plat::gui::WxUiDispatcher m_dispatcher;
  CServerResultList m_listModel;
  DWORD m_dwViewFlags = 0;
  std::string m_strServerProfile;
  int m_cyStatusBar = 0;
  int m_cyTopBand = 0;
  CCopyFrame* m_pFrame = nullptr;
  Window* m_pWindow = nullptr;
  CServerResultListWnd* m_wndResultList = nullptr;
  CDBTabView* m_wndDatabasePane = nullptr;
  int m_nPaneFiles = 0;  // files of the database run so far (the builder's worker)
  // What the builder's worker has recorded for the pane since the last refresh.
  std::mutex m_paneLock;
  std::vector<CDBRecordList::RecordCells> m_paneRecords;
  CDBItemList::StatCells m_paneStats;
  bool m_bPaneStats = false;
  CConfigServer m_pageServer;
  CConfigDest m_pageTransfer;
  CConfigDB m_pageDatabase;
  CConfigGeneral m_pageGeneral;
  CConsoleStatusBar m_wndStatusBar;
  // Stopped and its workers waited for before the pages and their servers go.
  std::unique_ptr<CTransferPool> m_pool;
  std::unique_ptr<CDBBuilder> m_builder;
  std::unique_ptr<ModalCounter> m_modalCounter;
  std::unique_ptr<CConsoleHelp> m_help;  // the help window of the help command
  std::unique_ptr<CHideWindowDlg> m_pHideDlg;
  std::unique_ptr<CConsoleTrayIcon> m_pTrayIcon;
  BOOL m_bTrayIconAdded = FALSE;
  BOOL m_bClosingUnattended = FALSE;  // the close at the end of an automatic run is coming
  plat::ShutdownInhibitor m_inhibitor;
};
