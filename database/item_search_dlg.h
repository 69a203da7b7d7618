#pragma once
// The item-search dialog (dialog 1073 "検索"): data source, table and item combo boxes. It reads
// the user root of the catalog once and searches nothing; OK and Cancel only close it.
#include "resources/resource_ids.h"
#include <string>

class CConfigDB;
class wxWindow;

class CItemSearchDlg {
 public:
  enum : unsigned { IDD = IDD_ITEM_SEARCH };

  explicit CItemSearchDlg(wxWindow* parent = nullptr) : m_pParent(parent) {}
  // Also remembers the profile's data source name.
  void SetProfile(CConfigDB* profile);
  int DoModal();

 private:
  wxWindow* m_pParent;
  CConfigDB* m_pProfile = nullptr;
  std::string m_strDSN;
};
