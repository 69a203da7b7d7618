#pragma once
// The start dialog of a transfer (template 1057): what the run will do, at once or at a chosen
// time, the servers handled at once, stop-on-error, the transfer profile's pages, and whether the
// console closes when the transfer ends. The chosen start time is written to the caller's time.
#include <ctime>
#include <memory>
#include <string>

#include "platform/win_types.h"

class CConfigDest;
class CPageSkdBase;
class wxDialog;
class wxWindow;

class CStartCopyDlg {
 public:
  enum : UINT { IDD = 1057 };
  enum : int {
    IDC_PROFILE_SETTINGS = 1148,
    IDC_THREADS = 1150,
    IDC_TEXT = 1151,
    IDC_STOP_ON_ERROR = 1152,
    IDC_EXIT_WHEN_DONE = 1154,
    IDC_CHOOSE_TIME = 1156,
    IDC_TIME_TEXT = 1161,
    IDC_AT_ONCE = 1162,
    IDC_AT_TIME = 1163,
    IDC_DETAILS = 1164,
    IDC_ICON = 1165,
  };

  explicit CStartCopyDlg(wxWindow* parent = nullptr);
  CStartCopyDlg(UINT templateId, wxWindow* parent);
  virtual ~CStartCopyDlg();
  CStartCopyDlg(const CStartCopyDlg&) = delete;
  CStartCopyDlg& operator=(const CStartCopyDlg&) = delete;

  virtual BOOL GetExitWhenDone() const { return m_bExitWhenDone; }
  virtual BOOL GetRunAtTime() const { return m_bRunAtTime; }
  // Where a chosen start time is written; the caller's time keeps its value until one is chosen.
  virtual void SetStartTimeTarget(std::time_t* target) { m_pStartTime = target; }
  // FALSE at once, showing nothing, without servers or without a profile; else runs the dialog
  // and answers whether it ended with OK.
  virtual BOOL RunModal(int serverCount, CConfigDest* profile);
  virtual void ShowDetails(BOOL shown);
  virtual void EnableStartTime(BOOL enable);
  virtual void LoadFromProfile();

  // The number of servers that will really be handled at once: the profile's number, at least
  // one and at most one per server (the pool starts no more workers than that).
  static int WorkerCount(int threadCount, int serverCount);

  // While the dialog shows.
  wxDialog* GetWindow() const { return m_window; }
  // The start-time sheet (opens it); true when a time was chosen.
  bool OnChooseTime();
  void OnProfileSettings();

 protected:
  // Moves the members into the controls (false) or takes them, checking (true).
  virtual bool DoDataExchange(bool save);
  // OK: the values, and a time when "at a time" is chosen without one.
  virtual void OnOK();

  wxWindow* m_pParent;
  UINT m_nTemplateId;
  int m_nIconEntry = 8;
  std::string m_strText;
  int m_nThreads = 0;
  BOOL m_bStopOnError = FALSE;
  BOOL m_bExitWhenDone = FALSE;
  int m_cyDetails = 0;
  BOOL m_bDetailsShown = FALSE;
  BOOL m_bRunAtTime = FALSE;
  std::time_t* m_pStartTime = nullptr;
  std::unique_ptr<CPageSkdBase> m_pPageSkd;
  int m_nServerCount = 0;
  CConfigDest* m_pProfile = nullptr;

 private:
  void BuildWindow(wxDialog& dialog);
  void OnInitDialog();

  int m_nShownThreads = 0;    // the number first shown, so an untouched number leaves the profile's
  bool m_bTimeChosen = false;  // a start time was chosen in this dialog
  wxDialog* m_window = nullptr;
};
