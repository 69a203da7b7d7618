#pragma once
// The start dialog of a transfer (template 1057): what the run will do, at once or at a chosen
// time, the servers handled at once, stop-on-error, the transfer profile's pages, and whether the
// console closes when the transfer ends. The chosen start time is written to the caller's time.
#include <ctime>
#include <memory>
#include <string>

#include <wx/string.h>

#include "platform/win_types.h"
#include "resources/resource_ids.h"

class CConfigDest;
class CPageSkdBase;
class wxDialog;
class wxSizer;
class wxWindow;

class CStartCopyDlg {
 public:
  enum : UINT { IDD = IDD_START_COPY };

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

  // While the dialog shows.
  wxDialog* GetWindow() const { return m_window; }
  // The start-time sheet (opens it); true when a time was chosen.
  bool OnChooseTime();
  virtual void OnProfileSettings();

 protected:
  // Moves the members into the controls (false) or takes them, checking (true).
  virtual bool DoDataExchange(bool save);
  // OK: the values, and a time when "at a time" is chosen without one.
  virtual void OnOK();
  // Builds and runs the dialog; whether it ended with OK.
  BOOL ShowDialog();
  virtual wxString Caption() const;
  virtual wxString ExitLabel() const;
  // The group below the start time in the details: the transfer's number of servers handled at
  // once, stop-on-error and the profile's pages (1150, 1152, 1148).
  virtual void AddSettingsGroup(wxWindow* details, wxSizer* inner);
  virtual void OnInitDialog();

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

  bool m_bTimeChosen = false;  // a start time was chosen in this dialog
  wxDialog* m_window = nullptr;
};
