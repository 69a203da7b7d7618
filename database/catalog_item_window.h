#pragma once
// The window half of the database key entry: dialog 1062.
#include "profiles/item_dlg_window.h"

class CCatalogItem;

class CCatalogItemWindow : public CItemDlgWindow {
 public:
  explicit CCatalogItemWindow(CCatalogItem& item);

 protected:
  void CreateFields(wxDialog* pDialog, wxSizer* pBody) override;

 private:
  CCatalogItem& m_entry;
};
