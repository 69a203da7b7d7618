#include "database/page_db_delete.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "console/delete_items_dlg.h"
#include "database/db_config.h"
#include "database/db_nodes.h"
#include "database/db_window_support.h"
#include "database/odbc_admin_dlg.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/cp932.h"
#include "platform/message_format.h"
#include "platform/odbc_installer.h"
#include "platform/string_table.h"
#include "profiles/config.h"
#include "profiles/config_page_window.h"
#include "resources/resource_ids.h"

namespace {
// Entries of the application's icon table.
constexpr int kIconTitle = 24;       // 1064
constexpr int kIconRoot = 10;        // 1030
constexpr int kIconDataSource = 4;   // 1006
constexpr int kIconTable = 26;       // 1068
constexpr int kIconColumn = 5;       // 1009

// The tree's item data: the node it shows (none for the title).
class NodeData : public wxTreeItemData {
 public:
  explicit NodeData(CDBConfig* node) : m_node(node) {}
  CDBConfig* Node() const { return m_node; }

 private:
  CDBConfig* m_node;
};

using dbwin::AppImage;

// A data source's database is built from its folder's table files: once a table is gone it is
// built again without it. True when there is nothing to do; else false with the installer's text.
bool RefreshDataSource(CDBDs* ds, std::string& error) {
  if (!ds || !plat::odbc::DataSourceExists(ds->IsSystem() != FALSE, ds->GetName())) return true;
  const auto request = ds->IsSystem() ? plat::odbc::kAddSysDsn : plat::odbc::kAddDsn;
  if (plat::odbc::ConfigDataSource(request, plat::odbc::kTextDriverName, ds->GetAddAttributes())) return true;
  error = plat::odbc::ErrorText();
  return false;
}

void DescribeDataSource(CDBDs* ds, std::vector<std::string>& out) {
  out.push_back(plat::FormatMessage(plat::LoadString(IDS_DATA_SOURCE), {ds->GetName()}));
  for (int t = 0; t < ds->GetChildCount(); ++t) {
    auto* table = static_cast<CDBTable*>(ds->GetChild(t));
    out.push_back(plat::FormatMessage(plat::LoadString(IDS_TABLE_FILE),
                                      {ds->GetName(), table->GetFolderChild(table->GetName())}));
  }
}
}  // namespace

CPageDBDelete::CPageDBDelete() : PropertyPage(IDD) {
  SetTitle(plat::LoadString(IDS_INSTALLED_DATABASES));
  SetTemplateSize(274, 267);
}

void CPageDBDelete::SetRoots(CDBSys* systemRoot, CDBSys* userRoot) {
  m_pSystemRoot = systemRoot;
  m_pUserRoot = userRoot;
}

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

int CPageDBDelete::CountDataSources(CDBConfig* node) {
  return dynamic_cast<CDBSys*>(node) ? node->GetChildCount() : 0;
}

bool CPageDBDelete::ConfirmAndDelete(CDBConfig* node, const std::string& text) {
  wxWindow* parent = GetWindow();
  CDeleteItemsDlg confirm(parent);
  confirm.AddName(text);
  for (const std::string& line : DescribeDeletion(node)) confirm.AddName(line);
  if (confirm.DoModal() == IDCANCEL) return false;
  if (dynamic_cast<CDBSys*>(node) && CountDataSources(node) > 0) {
    const std::string question = plat::FormatMessage(plat::LoadString(IDS_DELETE_ROOT),
                                                     {node->GetName(), std::int64_t{CountDataSources(node)}});
    if (plat::gui::MessageBox(parent, question, GetTitle(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return false;
  }
  if (!node->DeleteExternal()) {
    plat::gui::MessageBox(parent, plat::FormatMessage(plat::LoadString(IDS_CANNOT_DELETE), {text}), GetTitle(),
                          MB_OK | MB_ICONERROR);
    return true;  // what was deleted is no longer shown
  }
  if (auto* table = dynamic_cast<CDBTable*>(node)) {
    auto* ds = dynamic_cast<CDBDs*>(table->GetParent());
    std::string error;
    if (!RefreshDataSource(ds, error)) {
      const std::string reason = plat::cp932::FromUtf8(error).value_or(error);
      plat::gui::MessageBox(parent,
                            plat::FormatMessage(plat::LoadString(IDS_REFRESH_FAILED),
                                                {table->GetName(), ds->GetName(), reason}),
                            GetTitle(), MB_OK | MB_ICONERROR);
    }
  }
  return true;
}

// ---- The window ----

void CPageDBDelete::CreateControls(wxWindow* parent) {
  dbwin::PaintWholePage(parent);
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_pTree = new wxTreeCtrl(parent, IDC_TREE, wxDefaultPosition, wxSize(420, 330),
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
  top->Add(m_pTree, 1, wxEXPAND | wxALL, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(parent, IDC_DB_DELETE, wxString::FromUTF8("削除(&D)...")), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(parent, IDC_CONFIGURE, wxString::FromUTF8("構成(&C)...")));
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  parent->SetSizer(top);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_DB_DELETE);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConfigure(); }, IDC_CONFIGURE);
}

bool CPageDBDelete::OnSetActive() {
  RefreshTree();
  if (m_bDisabled) return false;
  return PropertyPage::OnSetActive();
}

void CPageDBDelete::RefreshTree() {
  for (CDBSys* root : {m_pSystemRoot, m_pUserRoot}) {
    if (!root) continue;
    root->RemoveAllChildren();
    root->LoadAll();
  }
  if (!m_pTree) return;
  m_pTree->SetImageList(ProfileSmallImages());
  m_pTree->DeleteAllItems();
  const wxTreeItemId title = m_pTree->AddRoot(plat::gui::ToWx(GetTitle()), AppImage(kIconTitle));
  if (m_pSystemRoot) AddRootToTree(m_pSystemRoot, title);
  if (m_pUserRoot) AddRootToTree(m_pUserRoot, title);
  m_pTree->Expand(title);
}

void CPageDBDelete::AddRootToTree(CDBSys* root, const wxTreeItemId& parent) {
  auto add = [this](const wxTreeItemId& under, CDBConfig* node, const std::string& text, int entry) {
    return m_pTree->AppendItem(under, plat::gui::ToWx(text), AppImage(entry), -1, new NodeData(node));
  };
  const wxTreeItemId rootItem = add(parent, root, root->GetName(), kIconRoot);
  for (int d = 0; d < root->GetChildCount(); ++d) {
    CDBConfig* ds = root->GetChild(d);
    const wxTreeItemId dsItem = add(rootItem, ds, ds->GetName(), kIconDataSource);
    for (int t = 0; t < ds->GetChildCount(); ++t) {
      CDBConfig* table = ds->GetChild(t);
      const wxTreeItemId tableItem = add(dsItem, table, table->GetName(), kIconTable);
      for (int c = 0; c < table->GetChildCount(); ++c) {
        auto* column = static_cast<CDBColumn*>(table->GetChild(c));
        add(tableItem, column, column->GetDisplayName(), kIconColumn);
      }
    }
  }
  m_pTree->Expand(rootItem);
}

void CPageDBDelete::OnDelete() {
  if (!m_pTree) return;
  const wxTreeItemId item = m_pTree->GetSelection();
  if (!item.IsOk()) return;
  const std::string text = plat::gui::FromWx(m_pTree->GetItemText(item)).value_or(std::string());
  auto* data = dynamic_cast<NodeData*>(m_pTree->GetItemData(item));
  if (!data) {
    plat::gui::MessageBox(GetWindow(), plat::FormatMessage(plat::LoadString(IDS_CANNOT_DELETE), {text}), GetTitle(),
                          MB_OK | MB_ICONERROR);
    return;
  }
  if (!ConfirmAndDelete(data->Node(), text)) return;
  RefreshTree();
}

void CPageDBDelete::OnConfigure() {
  COdbcAdminDlg dialog(GetWindow());
  dialog.SetRoots(m_pSystemRoot, m_pUserRoot);
  dialog.DoModal();
  RefreshTree();
}
