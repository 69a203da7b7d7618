#include "console/profile_windows.h"

#include <memory>

#include "database/catalog_item.h"
#include "database/catalog_item_window.h"
#include "profiles/common_dir_item.h"
#include "profiles/item_dlg_window.h"
#include "profiles/transfer_file_item.h"
#include "profiles/variable_item.h"
#include "transfer/server_item.h"
#include "transfer/server_item_window.h"

namespace {
// The window half of an entry, chosen by its type.
std::unique_ptr<CItemDlgWindow> MakeItemWindow(CItemDlg& item) {
  if (auto* p = dynamic_cast<CTransferFileItem*>(&item)) return std::make_unique<CTransferFileItemWindow>(*p);
  if (auto* p = dynamic_cast<CServerItem*>(&item)) return std::make_unique<CServerItemWindow>(*p);
  if (auto* p = dynamic_cast<CCatalogItem*>(&item)) return std::make_unique<CCatalogItemWindow>(*p);
  if (auto* p = dynamic_cast<CCommonDirItem*>(&item)) return std::make_unique<CCommonDirItemWindow>(*p);
  if (auto* p = dynamic_cast<CVariableItem*>(&item)) return std::make_unique<CVariableItemWindow>(*p);
  return std::make_unique<CItemDlgWindow>(item);
}

class CItemWindows : public IItemWindows {
 public:
  int RunDialog(CItemDlg& item) override { return MakeItemWindow(item)->Run(); }
  int RunSheet(CItemDlg& item) override {
    if (auto* server = dynamic_cast<CServerItem*>(&item)) return RunServerSheet(*server);
    return RunDialog(item);
  }
};
}  // namespace

void InstallProfileWindows() {
  static CItemWindows windows;
  InstallProfileUi(&WindowProfileUi());
  InstallItemWindows(&windows);
}
