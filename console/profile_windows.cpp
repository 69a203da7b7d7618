/*
 * Builds the context that the console's profile pages use, joining the window classes to the
 * profile models. Each factory and runner below tests a model's dynamic type with dynamic_cast in
 * a fixed order and takes the first match. When no test matches, it falls back to a generic window
 * or to IDCANCEL, so a type listed after one of its own bases would never be reached. The
 * constructor makes the dialog runner and the resource adaptor and owns them through unique_ptr.
 * It stores plain pointers to them in m_context, so the context stays valid only while this object
 * lives.
 */
#include "console/profile_windows.h"

#include <memory>

#include "console/console_app.h"
#include "console/delete_items_dlg.h"
#include "database/catalog_item.h"
#include "database/catalog_item_window.h"
#include "database/config_db.h"
#include "database/config_db_window.h"
#include "profiles/advanced_dlg.h"
#include "profiles/common_dir_item.h"
#include "profiles/config_dest.h"
#include "profiles/config_general.h"
#include "profiles/config_page_window.h"
#include "profiles/dialog_controls_window.h"
#include "profiles/dialog_model_window.h"
#include "profiles/item_dlg_window.h"
#include "profiles/server_list_dlg.h"
#include "profiles/transfer_file_item.h"
#include "profiles/variable_item.h"
#include "transfer/server_item.h"
#include "transfer/server_item_window.h"

namespace {
// The window half of an entry, chosen by its type.
std::unique_ptr<CItemDlgWindow> MakeItemWindow(CItemDlg& item) {
  // The first cast that succeeds wins. An entry of none of the listed types still gets the plain
  // CItemDlgWindow.
  if (auto* p = dynamic_cast<CTransferFileItem*>(&item)) return std::make_unique<CTransferFileItemWindow>(*p);
  if (auto* p = dynamic_cast<CServerItem*>(&item)) return std::make_unique<CServerItemWindow>(*p);
  if (auto* p = dynamic_cast<CCatalogItem*>(&item)) return std::make_unique<CCatalogItemWindow>(*p);
  if (auto* p = dynamic_cast<CCommonDirItem*>(&item)) return std::make_unique<CCommonDirItemWindow>(*p);
  if (auto* p = dynamic_cast<CVariableItem*>(&item)) return std::make_unique<CVariableItemWindow>(*p);
  return std::make_unique<CItemDlgWindow>(item);
}

// The page a sheet shows for a profile, chosen by its type.
std::unique_ptr<IConfigPageWindow> MakeConfigPage(CConfig& config) {
  // A profile of none of the three listed kinds gets the generic CConfigPage.
  if (auto* p = dynamic_cast<CConfigDest*>(&config)) return std::make_unique<CConfigDestPage>(*p);
  if (auto* p = dynamic_cast<CConfigGeneral*>(&config)) return std::make_unique<CConfigGeneralPage>(*p);
  if (auto* p = dynamic_cast<CConfigDB*>(&config)) return std::make_unique<CConfigDBPage>(*p);
  return std::make_unique<CConfigPage>(config);
}

// The application object's folders and icon table.
class CAppResources : public IConfigAppResources {
 public:
  // Each call reads theApp at call time, so later changes to the application's folders or icon
  // table show up here.
  int GetSmallImagePos(int nIconEntry) const override { return theApp.SmallImagePos(nIconEntry); }
  std::string GetProfileDir() const override { return theApp.m_strProfileDir; }
  std::string GetLocalProfileDir() const override { return theApp.m_strLocalProfileDir; }
};

// The profile dialogs' windows, chosen by the model's type.
class CProfileDialogWindows : public IDialogModelWindows {
 public:
  int RunDialog(CDialogModel& dialog) override {
    // The window object lives only for the call to Run, whose result is returned. A model of no
    // listed type is never shown and counts as IDCANCEL.
    if (auto* p = dynamic_cast<CItemDlg*>(&dialog)) return MakeItemWindow(*p)->Run();
    if (auto* p = dynamic_cast<CAdvancedDlg*>(&dialog)) return CAdvancedDlgWindow(*p).Run();
    if (auto* p = dynamic_cast<CServerListDlg*>(&dialog)) return CServerListDlgWindow(*p).Run();
    return IDCANCEL;
  }
  int RunSheet(CDialogModel& dialog) override {
    // Only server entries get a sheet. Every other model runs as a plain dialog.
    if (auto* server = dynamic_cast<CServerItem*>(&dialog)) return RunServerSheet(*server);
    return RunDialog(dialog);
  }
  int ConfirmDeleteWithoutNote(IDialogControls* parent, const std::vector<std::string>& names) override {
    CDeleteItemsDlg dlg(WindowOf(parent));
    // The note is cleared so that the dialog lists only the names. The caller gets DoModal's
    // result.
    dlg.m_strNote.clear();
    for (const std::string& name : names) dlg.AddName(name);
    return dlg.DoModal();
  }
};
}  // namespace

CProfileWindows::CProfileWindows()
    : m_pWindows(std::make_unique<CProfileDialogWindows>()), m_pResources(std::make_unique<CAppResources>()) {
  // The context holds non-owning pointers. m_pWindows and m_pResources are declared before
  // m_context, so both are built before this body runs.
  m_context.pUi = &WindowProfileUi();
  m_context.pWindows = m_pWindows.get();
  m_context.pResources = m_pResources.get();
  m_context.pMakePage = &MakeConfigPage;
}

CProfileWindows::~CProfileWindows() = default;
