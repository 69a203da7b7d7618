#pragma once
// The modal console: a top-level window with the command bar on top and the console view over
// its client area, run by an event loop of its own until it closes (a hidden console must keep
// running, which a modal dialog's loop would not). The command line is applied before the window
// exists; the window's placement and the view-state word live in the registry.
#include <memory>
#include <string>
#include <thread>

#include <wx/frame.h>
#include <wx/longlong.h>
#include <wx/weakref.h>

#include "console/cmd_line_args.h"
#include "console/frame_view.h"
#include "platform/win_types.h"

class wxEventLoopBase;
class CMyRibbonBar;

// Show commands of ShowParent.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9 };

class CCopyFrame : public wxFrame {
 public:
  // The registry key of the console (under HKEY_CURRENT_USER) and its subkey of the placement.
  static constexpr const char* kRegistryKey = "Software\\Brontel\\Varnel Control Data Console";
  static constexpr const char* kSettingsKey = "Software\\Brontel\\Varnel Control Data Console\\Settings";
  // Text of the view's window (its id is IDC_VIEW_PANE).
  static constexpr const char* kViewText = "KORV";
  // The band above the view's lists that holds the ribbon.
  static constexpr int kRibbonBand = 112 + 5;

  // parent: the caller's window or null. view: the console view the frame owns.
  CCopyFrame(wxWindow* parent, std::unique_ptr<IFrameView> view);
  ~CCopyFrame() override;
  CCopyFrame(const CCopyFrame&) = delete;
  CCopyFrame& operator=(const CCopyFrame&) = delete;

  // Creates the window and runs it until it ends; the dialog result: IDCANCEL (2) after every
  // close, -1 when the window cannot be created.
  int DoModal();
  // Ends the modal run with result.
  void EndDialog(int result);

  virtual void ParseCommandLine(const char* line);
  // Shows the parent window with a show command; TRUE when there is none.
  virtual BOOL ShowParent(int showCmd);
  virtual void SetServerProfile(const std::string& path);
  // The saved placement is asked for again once the window manager has shown the frame (it may
  // have chosen another place), and the frame is kept on the screen.
  virtual void LoadWindowPlacement();
  virtual void SaveWindowPlacement();
  // Asks the command bar for its enable and check states again.
  virtual void UpdateCommandBars();

  // Carries a command the frame's way: the view, the frame's own commands, then the application
  // object. False when nobody handled it.
  bool RouteCommand(int id);
  // The enable and check state the command bar gives a command.
  void GetCommandUiState(int id, bool& enabled, bool& checked) const;
  // The close as WM_CLOSE posted to the frame.
  void PostClose();
  // Enables or grays the close box.
  void EnableClose(BOOL enable);
  // Hides the console: into the tray when there is one, else minimised (never to nowhere);
  // the parent window is hidden too. ShowConsole brings it back.
  void HideConsole();
  void ShowConsole();
  // The console has been hidden (or minimised in place of hiding) and not shown since.
  bool IsConsoleHidden() const { return m_bConsoleHidden; }
  // The console asks for the foreground: the active frame is raised; one that is not active
  // (minimised, or behind another application's window) asks for the person's attention (the
  // window manager's urgency hint) and leaves the keyboard with the window in front.
  void BringToFront();

  IFrameView& View() { return *m_view; }
  const CCmdLineArgs& CmdLineArgs() const { return m_cmdLineArgs; }
  wxWindow* ParentWindow() const { return m_pParent; }
  bool IsModalRunning() const { return m_pLoop != nullptr; }

  // The commands of the command bar.
  static bool IsCommandBarCommand(int id);
  // Builds the ribbon (tabs, groups, large buttons with their images) on the view's window, or on
  // the frame without one; false when it cannot be added.
  bool CreateRibbon();
  CMyRibbonBar* GetRibbon() const { return m_pRibbon; }

 protected:
  // The application object's commands (the About box); true when handled.
  virtual bool OnAppCommand(int id);
  // Window creation. 0, or -1 when it fails.
  virtual int OnCreate();
  // Placement, the view's window with the ribbon, the tray icon and the start-up thread.
  virtual BOOL OnInitDialog();
  // Esc and the posted cancel: ends the dialog with IDCANCEL unless a run is in progress.
  virtual void OnCancel();
  // Enter does nothing.
  virtual void OnOK() {}

 private:
  // The ribbon across the top band of the view, hidden with the band.
  void LayoutRibbon();
  void OnRibbonButton(int id);
  void OnRibbonMotion(class wxMouseEvent& event);
  void OnCloseWindow(class wxCloseEvent& event);
  void OnSizeWindow(class wxSizeEvent& event);
  void OnIconizeWindow(class wxIconizeEvent& event);
  // The frame's first paint: the window manager has shown it; its place is kept for a while.
  void OnPaintWindow(class wxPaintEvent& event);
  // While the frame is being placed: the saved place (or the one the window manager chose), kept
  // on the screen, is asked for again when the frame is elsewhere.
  void KeepPlace();
  void OnMoveWindow(class wxMoveEvent& event);
  void OnActivateWindow(class wxActivateEvent& event);
  // Esc, F1 (help), and the ribbon's key letters: Alt with a tab's or a button's letter, or Alt
  // alone and then the letter.
  void OnCharHook(class wxKeyEvent& event);
  // A key letter for the ribbon: a tab's shows it, a button's of the shown tab presses it.
  bool OnRibbonKey(char letter);
  // Tab and Shift+Tab: through the enabled buttons of the shown tab, then on to the view's list
  // and back. False when the key is not the ribbon's.
  bool OnRibbonTab(bool forward);
  // Enter and Space: the button with the keyboard focus is pressed. False without one.
  bool PressFocusedRibbonButton();
  // The window the focus goes to from the ribbon: the first (or last) shown window of the view
  // that takes the keyboard focus (the result list; of a pane of tabs, its shown page's list);
  // null for none.
  wxWindow* ViewFocusWindow(bool first) const;
  // Where the frame's keyboard focus is, or is given back to when the frame is active again.
  wxWindow* FrameFocus();
  // The focus is nowhere, on the frame or in the view's lists and panes (not on the ribbon).
  bool IsListArea(const wxWindow* focus) const;
  // A run has ended: the list takes the keyboard unless the person moved it to another control.
  void OnRunEnded();
  // After a command, a run's end, the start and the showing of a hidden console the keyboard
  // goes back to the view's list, once the frame is the active window again (a dialog the
  // command opened has gone), so that the arrows, Home and Return act on the servers at once.
  void ReturnFocusToList();
  void ApplyListFocus();
  void OnMenuCommand(class wxCommandEvent& event);
  void OnUpdateCommand(class wxUpdateUIEvent& event);
  void OnQueryEndSession(class wxCloseEvent& event);
  void JoinStartupThread();
  void DestroyView();

  CCmdLineArgs m_cmdLineArgs;
  std::unique_ptr<IFrameView> m_view;
  wxWindow* m_pParent = nullptr;
  wxEventLoopBase* m_pLoop = nullptr;
  int m_nResult = -1;
  bool m_bEnded = false;
  bool m_bRouting = false;
  bool m_bConsoleHidden = false;
  bool m_bStartHidden = false;  // "-h": the console is not shown at start
  std::thread m_startupThread;
  CMyRibbonBar* m_pRibbon = nullptr;
  int m_nTipCommand = 0;  // the command whose tip the status bar shows
  // Placing the frame once it is shown: pending until its first paint, then the requests left
  // and the time until which it is placed (a window manager may answer with other places first).
  bool m_bPlacePending = false;
  bool m_bHasSavedPlace = false;
  wxRect m_rcSavedPlace;
  int m_nPlaceRequests = 0;
  wxLongLong m_placeDeadline;
  bool m_bRequestingPlace = false;  // the frame's own move is under way
  bool m_bRibbonPagesPlaced = false;  // the inactive pages were hidden after the first paint
  // Alt was pressed alone, or a tab was chosen by its letter: the next letter goes to the ribbon.
  bool m_bRibbonKeys = false;
  bool m_bListFocusPending = false;  // the list takes the focus when the frame is next active
  bool m_bWasRunning = false;        // a run was in progress at the last idle time
  wxWeakRef<wxWindow> m_lastFocus;   // the frame's window that last took the keyboard focus
};
