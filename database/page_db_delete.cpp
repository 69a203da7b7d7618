/*
 * Deletes installed database nodes after the user confirms. DescribeDeletion lists the data
 * sources and table files that a node takes with it. ConfirmAndDelete shows that list under the
 * item's text, asks once more for a root that still has data sources, then deletes the node. For a
 * table it also re-adds the parent data source through the ODBC installer. RefreshTree clears and
 * reloads both roots, and OnSetActive runs it before the base page activates.
 */
#include "database/page_db_delete.h"

#include <cstdint>

#include "database/db_config.h"
#include "database/db_nodes.h"
#include "platform/cp932.h"
#include "platform/message_format.h"
#include "platform/odbc_installer.h"
#include "platform/string_table.h"
#include "profiles/profile_ui.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kTabIcon = 10;

// A data source's database is built from its folder's table files: once a table is gone it is
// built again without it. True when there is nothing to do; else false with the installer's text.
bool RefreshDataSource(CDBDs* ds, std::string& error) {
  // A null data source, or one the installer doesn't know, counts as nothing to do. IsSystem picks
  // the system or user scope for both the lookup and the re-add.
  if (!ds || !plat::odbc::DataSourceExists(ds->IsSystem() != FALSE, ds->GetName())) return true;
  if (plat::odbc::AddTextDataSource(ds->IsSystem() != FALSE, ds->GetName(), ds->GetAddAttributes())) return true;
  error = plat::odbc::ErrorText();
  return false;
}

// Pushes one line naming the data source, then one line per child table with the data source name
// and the table's file from GetFolderChild.
void DescribeDataSource(CDBDs* ds, std::vector<std::string>& out) {
  out.push_back(plat::FormatMessage(plat::LoadString(IDS_DATA_SOURCE), {ds->GetName()}));
  for (int t = 0; t < ds->GetChildCount(); ++t) {
    auto* table = static_cast<CDBTable*>(ds->GetChild(t));
    out.push_back(plat::FormatMessage(plat::LoadString(IDS_TABLE_FILE),
                                      {ds->GetName(), table->GetFolderChild(table->GetName())}));
  }
}
}  // namespace

CPageDBDelete::CPageDBDelete(const CProfileContext& context) : CSettingsPage(context, IDD, IDS_INSTALLED_DATABASES, kTabIcon) {}

void CPageDBDelete::SetRoots(CDBSys* systemRoot, CDBSys* userRoot) {
  m_pSystemRoot = systemRoot;
  m_pUserRoot = userRoot;
}

// A root gives the lines of every data source under it, a data source gives its own lines, and a
// table gives one line. Any other node type gives an empty list. A table without a parent gets an
// empty data-source name.
std::vector<std::string> CPageDBDelete::DescribeDeletion(CDBConfig* node) {
  std::vector<std::string> out;
  if (auto* root = dynamic_cast<CDBSys*>(node)) {
    for (int i = 0; i < root->GetChildCount(); ++i) DescribeDataSource(static_cast<CDBDs*>(root->GetChild(i)), out);
  } else if (auto* ds = dynamic_cast<CDBDs*>(node)) {
    DescribeDataSource(ds, out);
  } else if (auto* table = dynamic_cast<CDBTable*>(node)) {
    const std::string dsn = table->GetParent() ? table->GetParent()->GetName() : std::string();
    out.push_back(plat::FormatMessage(plat::LoadString(IDS_TABLE_FILE), {dsn, table->GetFolderChild(table->GetName())}));
  }
  return out;
}

// Only a root counts: a root with 3 data sources gives 3, and any other node gives 0.
int CPageDBDelete::CountDataSources(CDBConfig* node) {
  return dynamic_cast<CDBSys*>(node) ? node->GetChildCount() : 0;
}

bool CPageDBDelete::ConfirmAndDelete(CDBConfig* node, const std::string& text) {
  IProfileUi& ui = Context().Ui();
  // The clicked item's text comes first, so the dialog shows it above everything that goes with
  // it.
  std::vector<std::string> names{text};
  for (std::string& line : DescribeDeletion(node)) names.push_back(std::move(line));
  if (ui.ConfirmDelete(nullptr, names) == IDCANCEL) return false;
  // A root with no data sources skips this second question. The count is passed as a 64-bit format
  // argument.
  if (dynamic_cast<CDBSys*>(node) && CountDataSources(node) > 0) {
    const std::string question = plat::FormatMessage(plat::LoadString(IDS_DELETE_ROOT),
                                                     {node->GetName(), std::int64_t{CountDataSources(node)}});
    if (!ui.AskYesNo(nullptr, question, GetTitle(), IProfileUi::Icon::Question, true)) return false;
  }
  if (!node->DeleteExternal()) {
    ui.ShowMessage(nullptr, plat::FormatMessage(plat::LoadString(IDS_CANNOT_DELETE), {text}), GetTitle(),
                   IProfileUi::Icon::Error);
    return true;  // what was deleted is no longer shown
  }
  // Only a table deletion goes to the installer, which rebuilds the data source without the
  // removed file. A failure there is reported, but the deletion stands and true is still returned.
  if (auto* table = dynamic_cast<CDBTable*>(node)) {
    auto* ds = dynamic_cast<CDBDs*>(table->GetParent());
    std::string error;
    if (!RefreshDataSource(ds, error)) {
      // The installer's text is converted from UTF-8 for display; when that conversion fails, the
      // raw text is used instead.
      const std::string reason = plat::cp932::FromUtf8(error).value_or(error);
      ui.ShowMessage(nullptr,
                     plat::FormatMessage(plat::LoadString(IDS_REFRESH_FAILED), {table->GetName(), ds->GetName(), reason}),
                     GetTitle(), IProfileUi::Icon::Error);
    }
  }
  return true;
}

bool CPageDBDelete::OnSetActive() {
  RefreshTree();
  return CSettingsPage::OnSetActive();
}

// Each non-null root drops its children and loads them again, so node pointers held from before
// this call no longer belong to the tree.
void CPageDBDelete::RefreshTree() {
  for (CDBSys* root : {m_pSystemRoot, m_pUserRoot}) {
    if (!root) continue;
    root->RemoveAllChildren();
    root->LoadAll();
  }
}
