// The window of the installed-database page (dialog 1075).
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "database/db_config.h"
#include "database/db_nodes.h"
#include "database/db_page_window.h"
#include "database/db_window_support.h"
#include "database/odbc_admin_dlg.h"
#include "database/page_db_delete.h"
#include "platform/dialog_texts.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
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
  // Holds the node pointer without owning it. The tree control owns this object and deletes it
  // along with its item.
  explicit NodeData(CDBConfig* node) : m_node(node) {}
  CDBConfig* Node() const { return m_node; }

 private:
  CDBConfig* m_node;
};

using dbwin::AppImage;

// The label of a control in this page's dialog texts, read as UTF-8.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_DB_DELETE_PAGE, control)); }
}  // namespace

CPageDBDeleteWindow::CPageDBDeleteWindow(CPageDBDelete& page) : CDBPageWindow(page), m_page(page) {}
void CPageDBDeleteWindow::CreateControls(wxWindow* parent) {
  dbwin::PaintWholePage(parent);
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_pTree = new wxTreeCtrl(parent, IDC_TREE, wxDefaultPosition, wxSize(420, 330),
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
  top->Add(m_pTree, 1, wxEXPAND | wxALL, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(parent, IDC_DB_DELETE, Text(IDC_DB_DELETE)), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(parent, IDC_CONFIGURE, Text(IDC_CONFIGURE)));
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  parent->SetSizer(top);
  // Both buttons are bound on the parent by id, so their clicks reach these handlers through it.
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_DB_DELETE);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConfigure(); }, IDC_CONFIGURE);
}

// The base activation runs first. The tree is rebuilt whatever the base returns, and that result
// is passed on unchanged.
bool CPageDBDeleteWindow::OnSetActive() {
  const bool active = CDBPageWindow::OnSetActive();
  RefreshTree();
  return active;
}

// Rebuilds from scratch: a title item with no node data, then each non-null root with its data
// sources, tables and columns. Only the title and the roots are expanded. Does nothing until
// CreateControls has made the tree.
void CPageDBDeleteWindow::RefreshTree() {
  if (!m_pTree) return;
  m_pTree->SetImageList(dbwin::AppSmallImages());
  m_pTree->DeleteAllItems();
  const wxTreeItemId title = m_pTree->AddRoot(plat::gui::ToWx(GetTitle()), AppImage(m_page.Context(), kIconTitle));
  for (CDBSys* root : {m_page.SystemRoot(), m_page.UserRoot()})
    if (root) AddRootToTree(root, title);
  m_pTree->Expand(title);
}

void CPageDBDeleteWindow::AddRootToTree(CDBSys* root, const wxTreeItemId& parent) {
  // Appends one item with its icon entry and a NodeData for node. The item id is returned so
  // children can be added under it.
  auto add = [this](const wxTreeItemId& under, CDBConfig* node, const std::string& text, int entry) {
    return m_pTree->AppendItem(under, plat::gui::ToWx(text), AppImage(m_page.Context(), entry), -1, new NodeData(node));
  };
  const wxTreeItemId rootItem = add(parent, root, root->GetName(), kIconRoot);
  for (int d = 0; d < root->GetChildCount(); ++d) {
    CDBConfig* ds = root->GetChild(d);
    const wxTreeItemId dsItem = add(rootItem, ds, ds->GetName(), kIconDataSource);
    for (int t = 0; t < ds->GetChildCount(); ++t) {
      CDBConfig* table = ds->GetChild(t);
      const wxTreeItemId tableItem = add(dsItem, table, table->GetName(), kIconTable);
      for (int c = 0; c < table->GetChildCount(); ++c) {
        // Columns show their display name; every other level shows GetName.
        auto* column = static_cast<CDBColumn*>(table->GetChild(c));
        add(tableItem, column, column->GetDisplayName(), kIconColumn);
      }
    }
  }
  m_pTree->Expand(rootItem);
}

void CPageDBDeleteWindow::OnDelete() {
  if (!m_pTree) return;
  const wxTreeItemId item = m_pTree->GetSelection();
  if (!item.IsOk()) return;
  // Text that can't be converted becomes empty; it is used only in messages.
  const std::string text = plat::gui::FromWx(m_pTree->GetItemText(item)).value_or(std::string());
  auto* data = dynamic_cast<NodeData*>(m_pTree->GetItemData(item));
  // Only the title item lacks NodeData, so selecting it always ends in the cannot-delete message.
  if (!data) {
    plat::gui::MessageBox(GetWindow(), plat::FormatMessage(plat::LoadString(IDS_CANNOT_DELETE), {text}), GetTitle(),
                          MB_OK | MB_ICONERROR);
    return;
  }
  // On false nothing was deleted, so the tree stays as it is. Otherwise the page reloads its roots
  // first and the tree is rebuilt from them, so the item data point at the reloaded nodes.
  if (!m_page.ConfirmAndDelete(data->Node(), text)) return;
  m_page.RefreshTree();
  RefreshTree();
}

void CPageDBDeleteWindow::OnConfigure() {
  // The ODBC dialog works on the same roots. Whatever its result, the roots are reloaded and the
  // tree is rebuilt from them afterwards.
  COdbcAdminDlg dialog(GetWindow());
  dialog.SetRoots(m_page.SystemRoot(), m_page.UserRoot());
  dialog.DoModal();
  m_page.RefreshTree();
  RefreshTree();
}
