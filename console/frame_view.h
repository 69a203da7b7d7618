#pragma once
// What the console frame asks of its console view. The frame owns one object of this kind; the
// console view (or a stand-in in tests) provides it.
#include <memory>
#include <string>

#include <wx/gdicmn.h>

#include "platform/win_types.h"

class CCopyFrame;
struct CProfileContext;
class wxWindow;

// Bits of the view-state word (registry value "status").
enum : DWORD {
  VIEW_FRAME_NORMAL = 0x1,
  VIEW_FRAME_MINIMIZED = 0x2,
  VIEW_FRAME_MAXIMIZED = 0x4,
  VIEW_FRAME_STATE_MASK = 0x7,
  VIEW_LIST_LARGEICON = 0x10,
  VIEW_LIST_SMALLICON = 0x20,
  VIEW_LIST_LIST = 0x40,
  VIEW_LIST_REPORT = 0x80,
  VIEW_TOPBAND_HIDDEN = 0x1000,
  VIEW_STATUSBAR_HIDDEN = 0x2000,
};

// The mouse message of the tray icon that shows the console.
enum : UINT { WM_LBUTTONDOWN = 0x0201 };

// The view's flags that the frame's command bar shows.
struct FrameViewState {
  BOOL commandsEnabled = TRUE;  // the profile-changing commands are available
  BOOL stopEnabled = FALSE;
  BOOL statusBarShown = TRUE;
  BOOL styleLargeIcon = FALSE;
  BOOL styleSmallIcon = FALSE;
  BOOL styleList = FALSE;
  BOOL styleReport = TRUE;
};

class IFrameView {
 public:
  virtual ~IFrameView() = default;

  // ---- Before the window exists ----
  virtual void SetFrame(CCopyFrame* frame) = 0;
  virtual void SetServerProfile(const std::string& path) = 0;
  virtual int OpenDocument(const char* taskFile) = 0;
  virtual void SetAutoRun(int value) = 0;
  virtual void SetStartHidden(const std::string& password) = 0;
  virtual void SetExitWhenDone() = 0;
  // The view-state word, loaded and saved by the frame.
  virtual DWORD GetViewFlags() const = 0;
  virtual void SetViewFlags(DWORD flags) = 0;
  virtual void SetCommandsEnabled(BOOL enabled) = 0;
  virtual void SetStopEnabled(BOOL enabled) = 0;

  // ---- The view's window ----
  // Creates the window as a visible child of parent over rect with the given text and id.
  virtual bool CreateWnd(wxWindow* parent, const wxRect& rect, const std::string& text, int id) = 0;
  // The window, or null when it does not exist.
  virtual wxWindow* GetWnd() const = 0;
  virtual void DestroyWnd() = 0;
  virtual void MoveWnd(const wxRect& rect) = 0;
  // A command handed to the view before the frame's own handling; true when the view handled it.
  virtual bool OnCommand(int id) = 0;
  // The pointer rests on a command of the command bar.
  virtual void OnToolTipText(int id) {}
  virtual FrameViewState GetState() const = 0;

  // ---- Tray, hiding, close ----
  virtual BOOL AddTrayIcon() = 0;
  virtual BOOL RemoveTrayIcon() = 0;
  // Runs on the frame's start-up thread: for a console started hidden, waits 500 ms and then has
  // the user-interface thread hide the console; otherwise returns at once.
  virtual void HideAtStartup() = 0;
  // A mouse message of the tray icon (WM_LBUTTONDOWN shows the console).
  virtual void OnTrayNotify(UINT mouseMessage) {}
  virtual BOOL QueryEndSession(BOOL logOff) = 0;
  virtual int PromptSaveProfiles() = 0;
  virtual BOOL IsRunning() const = 0;
  // The last run failed: the console ends with IDABORT instead of IDCANCEL.
  virtual BOOL HasRunFailed() const { return FALSE; }
  // The frame is on the screen (its first paint): a message for the user can be shown now.
  virtual void OnFrameOnScreen() {}

  // ---- An embedded view (a host window's child) ----
  // The general page reopens its most recent profile; always 1.
  virtual int OpenDefaultDocument() = 0;
};

// The library's console view, for the frame or for a host window (no frame set), its profile
// pages made with the context. Deleting it during a run stops the run and waits for its workers
// first.
std::unique_ptr<IFrameView> CreateConsoleView(const CProfileContext& context);
