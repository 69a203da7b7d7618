#pragma once
// Shows one line of a server's log in full (dialog 1050).
#include "resources/resource_ids.h"
#include <string>

#include <wx/icon.h>

class wxWindow;
class wxDialog;

class CLogInfoDlg {
 public:

  explicit CLogInfoDlg(wxWindow* parent = nullptr) : m_pParent(parent) {}
  CLogInfoDlg(const CLogInfoDlg&) = delete;
  CLogInfoDlg& operator=(const CLogInfoDlg&) = delete;
  ~CLogInfoDlg();

  // Builds the window (not shown) and returns it; DoModal builds it when needed.
  wxDialog* Create();
  // IDOK.
  int DoModal();
  wxDialog* GetWindow() const { return m_pDialog; }

  wxIcon m_hIcon;  // small window icon; none when not ok
  std::string m_strTime;
  std::string m_strDetail;
  std::string m_strEvent;
  std::string m_strSubject;
  std::string m_strLevel;

 private:
  wxWindow* m_pParent;
  wxDialog* m_pDialog = nullptr;
};
