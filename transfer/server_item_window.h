#pragma once
// The window halves of a server: its dialog 1019 and its property sheet (the server page, the
// volume and disk pages of what the last job read of the share, and the log page).
#include "profiles/item_dlg_window.h"

class CServerItem;

class CServerItemWindow : public CItemDlgWindow {
 public:
  explicit CServerItemWindow(CServerItem& item);

 protected:
  void CreateFields(wxDialog* pDialog, wxSizer* pBody) override;
};

// Runs the server's property sheet; returns its result.
int RunServerSheet(CServerItem& server);
