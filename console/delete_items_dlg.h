#pragma once
// Asks the user to confirm the deletion of named items: one name in a read-only field, several in
// a list. The caller adds the names, may replace the note, and deletes unless DoModal gives IDCANCEL.
#include <string>
#include <vector>

#include "platform/gui/dialog_ids.h"

class wxWindow;
class wxDialog;
class wxListBox;

class CDeleteItemsDlg {
 public:
  explicit CDeleteItemsDlg(wxWindow* parent = nullptr);
  ~CDeleteItemsDlg();
  CDeleteItemsDlg(const CDeleteItemsDlg&) = delete;
  CDeleteItemsDlg& operator=(const CDeleteItemsDlg&) = delete;

  // Appends one name (CP932).
  void AddName(const std::string& name);
  // IDCANCEL at once, showing nothing, without names; otherwise IDOK ("削除(&D)") or IDCANCEL.
  int DoModal();
  // The dialog while it shows (null otherwise).
  wxDialog* GetWindow() const { return m_window; }

 private:
  void OnInitDialog();

  wxWindow* m_parent;
  wxListBox* m_listBox = nullptr;  // control 1058

 public:
  std::string m_strName;  // control 1059, the single name
  // Line 1069 (CP932); a caller may replace it before DoModal, empty leaves the line blank.
  std::string m_strNote;

 private:
  std::vector<std::string> m_names;
  wxDialog* m_window = nullptr;
};
