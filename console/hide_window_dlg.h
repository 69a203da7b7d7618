#pragma once
// The dialog that hides the console and, when the hidden console is protected, asks for its
// password before it is shown again. Hide mode (not protected at the start of DoModal): whether
// the console shows itself at the end of a run and an optional password typed twice. Show mode
// (protected): the password only, compared with the one held in this object.
#include <string>

#include "platform/win_types.h"
#include "resources/resource_ids.h"

class wxWindow;
class wxDialog;

class CHideWindowDlg {
 public:
  enum : UINT { IDD = IDD_HIDE_WINDOW };

  CHideWindowDlg() = default;
  virtual ~CHideWindowDlg();
  CHideWindowDlg(const CHideWindowDlg&) = delete;
  CHideWindowDlg& operator=(const CHideWindowDlg&) = delete;

  // The stored password; protected when it is not empty (the start-up hide, no dialog shown).
  virtual void SetPassword(const std::string& password);
  virtual BOOL GetShowWhenFinished() const { return m_bShowWhenFinished; }
  virtual BOOL IsProtected() const { return m_bProtected; }

  // Runs the dialog in hide mode, or in show mode when protected; IDOK or IDCANCEL.
  int DoModal(wxWindow* parent = nullptr);
  // The dialog is showing.
  bool IsOpen() const { return m_window != nullptr; }
  wxDialog* GetWindow() const { return m_window; }
  // Ends a showing dialog as if Cancel were pressed.
  void Cancel();

  // The check of OK with the values typed (CP932): 0 when they are taken, else the id of the
  // string that refuses them. In hide mode the confirmation becomes the stored password; in show
  // mode the entry must equal the stored password. Nothing is checked when not protecting.
  UINT CheckEntry(BOOL protect, const std::string& entry, const std::string& confirmation, bool showMode) const;

 private:
  void OnInitDialog(bool showMode);
  // Data exchange when taking the values; false keeps the dialog open.
  bool TakeValues(bool showMode);
  void EnablePasswordEdits(bool enable);

  BOOL m_bProtected = FALSE;
  std::string m_strPassword;  // held in memory only
  std::string m_strEntry;
  BOOL m_bShowWhenFinished = FALSE;
  std::string m_strMessage;
  int m_cyConfirm = 0;
  wxDialog* m_window = nullptr;
};
