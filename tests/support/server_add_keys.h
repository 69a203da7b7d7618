#pragma once
// サーバーの追加 as a person fills it in: each share typed into its field and added by Return,
// then OK clicked.
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "resources/resource_ids.h"
#include "tests/support/desktop_input.h"

namespace desktop {
// The number of shares the dialog's list took.
inline int AddSharesByKeys(wxDialog* d, const std::vector<std::string>& shares, int ms = 30000) {
  WaitUntil([d] { return d->IsShownOnScreen() && d->IsActive(); }, ms);
  auto* share = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_SHARE_NAME));
  auto* list = dynamic_cast<wxListCtrl*>(d->FindWindow(IDC_SERVER_LIST));
  if (share == nullptr || list == nullptr) return 0;
  WaitUntil([share] { return share->HasFocus(); });
  int added = 0;
  for (const std::string& path : shares) {
    Keys({"ctrl+a", "BackSpace"});
    RunProgram({"xdotool", "type", "--delay", "20", path});
    const int rows = list->GetItemCount();
    Keys({"Return"});
    if (WaitUntil([&] { return list->GetItemCount() == rows + 1; })) ++added;
  }
  if (wxWindow* ok = d->FindWindow(wxID_OK)) ClickAt(ok, wxPoint(ok->GetSize().x / 2, ok->GetSize().y / 2));
  return added;
}
}  // namespace desktop
