#pragma once
// Servers put into a console's server page and its result list, as サーバーの追加 puts them.
#include <string>
#include <vector>

#include "console/copy_console_wnd.h"
#include "transfer/server_item.h"

namespace testenv {
inline void AddServers(CCopyConsoleWnd& console, const std::vector<std::string>& names, const std::string& share) {
  for (const std::string& name : names) {
    auto* item = new CServerItem(&console.ServerPage());
    item->SetName(name);
    item->SetValue(share);
    console.ServerPage().AddItem(item);
  }
  console.FillServerList();
}
}  // namespace testenv
