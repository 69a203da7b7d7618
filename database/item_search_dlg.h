#pragma once
// The item-search dialog (dialog 1073 "検索"): data source, table and item combo boxes. It reads
// the user root of the catalog once and searches nothing; OK and Cancel only close it.
#include <string>

class CConfigDB;
class wxWindow;

class CItemSearchDlg {
 public:
  enum : unsigned { IDD = 1073 };
  enum : int { IDC_ITEM = 1210, IDC_DATA_SOURCE = 1211, IDC_TABLE = 1215 };

  explicit CItemSearchDlg(wxWindow* parent = nullptr) : m_pParent(parent) {}
  // Also remembers the profile's data source name.
  void SetProfile(CConfigDB* profile);
  int DoModal();

 private:
  wxWindow* m_pParent;
  CConfigDB* m_pProfile = nullptr;
  std::string m_strDSN;
};
