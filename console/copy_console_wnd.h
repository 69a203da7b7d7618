#pragma once
// The console view: it holds the server result list and carries the run control. The run
// control's logic is CRunControl's; this class gives it the view's window (made on demand by
// CreateWnd: timers, the close of the view, the Stop question, the open-dialog check), the
// frame, and the profile pages with their runners. Worker threads reach it only through its own
// dispatcher, which it shuts down before it waits for them at its end.
//
// Its parts are objects of their own: the pages and runners (CConsoleProfiles), the view-state
// word and the geometry (CConsoleViewLayout), the window (CConsoleViewWindow), the tray icon and
// the hidden state (CConsoleTray) and the database run's records for the pane (CDBPaneFeed).
// The view's files: copy_console_wnd.cpp the window and its contents,
// copy_console_wnd_run.cpp what the run control asks of the view, copy_console_wnd_commands.cpp
// and copy_console_wnd_db_commands.cpp the commands, copy_console_wnd_tray.cpp the tray, hiding
// and the end of the session, copy_console_wnd_database.cpp the database pane.
#include <memory>
#include <string>
#include <vector>

#include "console/console_profiles.h"
#include "console/console_status_bar.h"
#include "console/console_tray.h"
#include "console/console_view_layout.h"
#include "console/console_wizard_host.h"
#include "console/db_pane_feed.h"
#include "console/frame_view.h"
#include "console/run_control.h"
#include "database/db_pane.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/shutdown_inhibitor.h"
#include "resources/resource_ids.h"
#include "transfer/server_result_list.h"

class CConfig;
class CConsoleHelp;
class CConsoleTrayIcon;
class CConsoleViewWindow;
class CCopyFrame;
class CHideWindowDlg;
class CModalDialogCounter;
class CServerItem;
class CServerResultListWnd;

class CCopyConsoleWnd : public CRunControl,
                        public IFrameView,
                        public IConsoleWizardHost,
                        public IServerResultListObserver,
                        public IDBPaneOwner {
 public:

  // The profile pages are made with the context.
  explicit CCopyConsoleWnd(const CProfileContext& context);
  ~CCopyConsoleWnd() override;

  // ---- IFrameView: set-up before the window exists ----
  void SetFrame(CCopyFrame* frame) override { m_pFrame = frame; }
  void SetServerProfile(const std::string& path) override { m_strServerProfile = path; }
  int OpenDocument(const char* taskFile) override { return CRunControl::OpenDocument(taskFile); }
  void SetAutoRun(int value) override { CRunControl::SetAutoRun(value); }
  void SetStartHidden(const std::string& password) override { CRunControl::SetStartHidden(password); }
  void SetExitWhenDone() override { CRunControl::SetExitWhenDone(); }
  DWORD GetViewFlags() const override { return m_layout.GetFlags(); }
  void SetViewFlags(DWORD flags) override;
  void SetCommandsEnabled(BOOL enabled) override { m_bCommandsEnabled = enabled; }
  void SetStopEnabled(BOOL enabled) override { m_bStopEnabled = enabled; }

  // ---- IFrameView: the window (copy_console_wnd.cpp) ----
  // WM_CREATE of the view: the result list filled from the server page, the server profile of
  // SetServerProfile opened, the first stage of an automatic run requested. False when the
  // list cannot be made.
  bool CreateWnd(wxWindow* parent, const wxRect& rect, const std::string& text, int id) override;
  wxWindow* GetWnd() const override;
  void DestroyWnd() override;
  void MoveWnd(const wxRect& rect) override;
  bool OnCommand(int id) override;
  FrameViewState GetState() const override;

  // ---- IFrameView: tray, hiding, session end, close (copy_console_wnd_tray.cpp) ----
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
  bool IsTrayIconAdded() const { return m_tray.IsIconAdded(); }
  CConsoleTrayIcon* GetTrayIconObject() const { return m_tray.GetIcon(); }
  // The kept hide dialog of a protected hidden console, else null.
  CHideWindowDlg* GetHideDialog() const { return m_tray.GetHideDialog(); }
  bool IsShowWhenFinished() const { return m_bShowWhenFinished != FALSE; }
  bool IsShutdownInhibited() const { return m_inhibitor.IsHeld(); }
  BOOL HasRunFailed() const override { return CRunControl::HasRunFailed() ? TRUE : FALSE; }
  void OnFrameOnScreen() override { ShowInputFailures(); }

  // ---- The contents (copy_console_wnd.cpp) ----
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
  // Shows or hides the space above the lists and lays the view out again.
  void ShowTopBand(BOOL show);
  // A command's tip is asked for: the status bar shows it.
  void OnToolTipText(int commandId) override;
  // The selected rows of the result list, top to bottom (none without a window).
  std::vector<int> GetSelectedRows() const;
  // The number of modal dialogs open now.
  int GetOpenModalCount() const;

  // IServerResultListObserver: the double-click edits the selected servers; the right-click
  // shows nothing.
  void EditSelectedServers() override;
  void OnContextMenu() override {}

  // ---- Commands, routed by OnCommand (copy_console_wnd_commands.cpp) ----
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
  CConsoleHelp* GetHelp() const { return m_help.get(); }

  // ---- The database console's commands (copy_console_wnd_db_commands.cpp) ----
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
  // IDBPaneOwner: the pane's double click and the key edit command.
  void EditSelectedKeys() override;
  // The database profile or its keys cannot change now (a run reads them); says so when a
  // window can show it.
  bool RefuseDatabaseChange();

  // ---- The database pane (copy_console_wnd_database.cpp) ----
  // The pane rebuilds its tabs from the database page.
  int RefreshDatabasePane();
  // The status bar shows the database page's key count and profile path.
  void UpdateDatabaseStatus();
  CDBTabView* GetDatabasePane() const { return m_wndDatabasePane; }
  void OnDatabaseCreationStarting() override;
  void OnRecordRead(const CCatalogRecord& record) override;
  void OnFileFinished() override;
  void OnDatabaseCreationFinished() override;
  // The pane says the run failed; a console on screen that stays open shows why.
  void OnDatabaseRunFailed(const std::string& headline, const std::string& text) override;
  void OnDatabaseRunWarnings(const std::vector<std::string>& warnings) override;

  // ---- The parts ----
  CConfigServer& ServerPage() override { return m_profiles.Server(); }
  CConfigDest& TransferPage() override { return m_profiles.Transfer(); }
  CConfigDB& DatabasePage() override { return m_profiles.Database(); }
  CConfigGeneral& GeneralPage() override { return m_profiles.General(); }
  CDBBuilder& Builder() { return m_profiles.Builder(); }
  CConsoleStatusBar& StatusBar() { return m_wndStatusBar; }
  CServerResultListWnd* GetResultListWnd() const { return m_wndResultList; }
  // IConsoleWizardHost: the open database wizard hears the database run.
  void SetDatabaseWizard(IDatabaseWizardSink* wizard) override { CRunControl::SetDatabaseWizard(wizard); }

 protected:
  // ---- CRunControl (copy_console_wnd_run.cpp) ----
  void SetStartTimerWindow(int id, int milliseconds) override;
  void KillStartTimerWindow(int id) override;
  bool IsModalOpen() const override;
  BOOL StartPool() override;
  void CancelPool() override;
  void ResetPool() override;
  void WaitForTransferWorkers() override;
  BOOL StartBuilder() override;
  void CancelBuilder() override;
  void ResetBuilder() override;
  bool FinishBuilderRun(DWORD& error) override;
  std::vector<std::string> GetDatabaseRunNotes() override;
  std::vector<std::string> GetDatabaseRunWarnings() override;
  int GetFoundFileCount() const override;
  bool HasDatabaseProfile() const override;
  bool CreatesDatabase() const override;
  bool HasServerProfile() const override;
  const CConfigServer* ServerList() const override;
  int GetTransferEntryCount() const override;
  int GetTransferDirection() const override;
  bool GetLogAutoSave() const override;
  std::string GetLogDirectory() const override;
  bool OpenProfile(Profile page, const std::string& path) override;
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
  class SessionHost;
  void OnWindowTimer(int id);
  // Shows the result list in the style the view flags name.
  void ApplyListStyle();
  // The list style of a view-state bit (0x10, 0x20, 0x40, 0x80).
  void SetListStyle(DWORD styleBit);
  // The window the command dialogs belong to (the frame, else the view's window).
  wxWindow* DialogParent() const;
  // The caption of the view's messages: the window's text.
  std::string MessageCaption() const;
  // The save command of a profile: a file chosen by the user; a failure says so and keeps the
  // changes unsaved.
  void SaveProfileToChosenFile(CConfig& page);
  // After the rows were rebuilt: the finished count shows 0 and the servers are recounted.
  void ResetServerCounts();

  // The view's own dispatcher; the run control keeps a reference from its construction on.
  plat::gui::WxUiDispatcher m_dispatcher;
  CServerResultList m_listModel;
  CConsoleViewLayout m_layout;
  std::string m_strServerProfile;
  CCopyFrame* m_pFrame = nullptr;
  CConsoleViewWindow* m_pWindow = nullptr;
  CServerResultListWnd* m_wndResultList = nullptr;
  CDBTabView* m_wndDatabasePane = nullptr;
  CDBPaneFeed m_paneFeed;
  // The pages and their runners: the runners are stopped, and their workers waited for, before
  // the pages and their servers go.
  CConsoleProfiles m_profiles;
  CConsoleStatusBar m_wndStatusBar;
  std::unique_ptr<CModalDialogCounter> m_modalCounter;
  std::unique_ptr<CConsoleHelp> m_help;  // the help window of the help command
  CConsoleTray m_tray;
  BOOL m_bClosingUnattended = FALSE;  // the close at the end of an automatic run is coming
  plat::ShutdownInhibitor m_inhibitor;
};
