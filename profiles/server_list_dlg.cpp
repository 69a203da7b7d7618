/*
 * Runs the server-list dialog in add mode or edit mode. In add mode each Add makes a new
 * CServerItem owned in m_aOwned and shows it as a row, and OK makes the rows the results that
 * TakeAddedServers hands over. In edit mode AddForEdit lists owned copies of existing servers,
 * Apply and Edit change the selected copies, and OK copies them back into the originals. m_bCheck
 * and m_bApply steer DoDataExchange: Add checks every field, Apply skips the server-name checks,
 * and OK reads without checks. Cancel frees every server made or copied by the dialog.
 */
#include "profiles/server_list_dlg.h"

#include <algorithm>
#include <optional>

#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "profiles/config.h"
#include "profiles/server_list_io.h"
#include "resources/resource_ids.h"
#include "transfer/server_item.h"

namespace {
// The icon-table entry for every row, turned into an image-list position through the context's
// resources.
constexpr int kRowIcon = 0;

// The add-mode caption is the template's caption text in code page 932, empty when it cannot be
// converted.
std::string AddCaption() {
  return plat::cp932::FromUtf8(plat::DialogText(IDD_SERVER_LIST, IDT_CAPTION)).value_or(std::string());
}

// A share name typed as a full path, "\\server\share": its server and its share (an empty share for
// "\\server" or "\\server\"); nothing for a share name alone.
struct SharePath {
  std::string server;
  std::string share;
};
// Example: \\srv\data\sub gives server "srv" and share "data\sub", and \\srv gives server "srv"
// with an empty share.
std::optional<SharePath> SplitSharePath(const std::string& text) {
  if (text.size() < 2 || text[0] != '\\' || text[1] != '\\') return std::nullopt;
  const std::size_t end = plat::cp932::Find(text, '\\', 2);
  if (end == std::string::npos) return SharePath{text.substr(2), ""};
  return SharePath{text.substr(2, end - 2), text.substr(end + 1)};
}

// Copies the four fields the dialog edits; it fills the edit copies and writes them back on OK.
void CopyServer(const CServerItem& from, CServerItem& to) {
  to.SetName(from.GetName());
  to.SetValue(from.GetValue());
  to.SetAccount(from.GetAccount());
  to.SetPassword(from.GetPassword());
}
}  // namespace

CServerListDlg::CServerListDlg(const CProfileContext& context) : CDialogModel(context) {}

// Servers added and not taken go with the dialog.
CServerListDlg::~CServerListDlg() { m_ctlServers.Detach(); }

// The original goes to m_aEdited and its owned copy to m_aResults at the same index, so OK can
// copy result i back to original i. The first call switches the dialog to edit mode.
void CServerListDlg::AddForEdit(CServerItem* pServer) {
  m_bAddMode = FALSE;
  m_aEdited.push_back(pServer);
  auto copy = std::make_unique<CServerItem>(nullptr);
  copy->SetContext(Context());
  CopyServer(*pServer, *copy);
  m_aResults.push_back(copy.get());
  m_aOwned.push_back(std::move(copy));
}

// Destroys the owned items that are also in m_aResults, which are the edit copies, so m_aResults
// must still point at them when this runs.
void CServerListDlg::ClearEditCopies() {
  std::erase_if(m_aOwned, [this](const auto& owned) {
    return std::find(m_aResults.begin(), m_aResults.end(), owned.get()) != m_aResults.end();
  });
  m_aResults.clear();
}

// Moves each result the dialog still owns to the caller, in result order. Results it does not own,
// such as originals after an edit-mode OK, are skipped, and afterwards no results remain.
std::vector<std::unique_ptr<CServerItem>> CServerListDlg::TakeAddedServers() {
  std::vector<std::unique_ptr<CServerItem>> taken;
  for (CServerItem* result : m_aResults) {
    auto it = std::find_if(m_aOwned.begin(), m_aOwned.end(), [result](const auto& owned) { return owned.get() == result; });
    if (it == m_aOwned.end()) continue;
    taken.push_back(std::move(*it));
    m_aOwned.erase(it);
  }
  m_aResults.clear();
  return taken;
}

// An out-of-range index gives null instead of throwing.
CServerItem* CServerListDlg::GetResult(int index) const {
  if (index < 0 || index >= GetResultCount()) return nullptr;
  return m_aResults[static_cast<std::size_t>(index)];
}

std::string CServerListDlg::GetCaption() const {
  return m_bAddMode ? AddCaption() : plat::LoadString(IDS_EDIT_SERVERS);
}

BOOL CServerListDlg::OnInitDialog() {
  // Columns are inserted only once, so running the dialog again does not add them twice.
  if (m_ctlServers.GetColumnCount() == 0) {
    m_ctlServers.InsertColumn(0, plat::LoadString(IDS_SERVER_NAME), CConfigListCtrl::Align::Left, 130);
    m_ctlServers.InsertColumn(1, plat::LoadString(IDS_SHARE_NAME), CConfigListCtrl::Align::Left, 210);
    m_ctlServers.InsertColumn(2, plat::LoadString(IDS_ACCOUNT), CConfigListCtrl::Align::Left, 110);
  }
  // Edit mode hides adding, deleting and the server name, so the edited names stay fixed.
  if (!m_bAddMode) {
    for (int id : {IDC_SRVLIST_ADD, IDC_SRVLIST_DELETE, IDC_SRVLIST_SERVER_NAME, IDC_SERVER_NAME_LABEL}) Fields().Show(id, false);
  }
  // Rows are rebuilt from m_aResults, which holds the edit copies in edit mode.
  m_ctlServers.DeleteAllItems();
  for (CServerItem* p : m_aResults) InsertRow(p);
  return UpdateData(FALSE);
}

BOOL CServerListDlg::UpdateData(BOOL bSaveAndValidate) { return DoDataExchange(bSaveAndValidate); }

// Reports with the mode's caption, focuses the field and returns FALSE, so callers can return its
// result directly.
BOOL CServerListDlg::Fail(int id, const std::string& text) {
  Context().Ui().ShowMessage(Fields().GetControls(), text, GetCaption(), IProfileUi::Icon::Error);
  Fields().Focus(id);
  return FALSE;
}

// A name, share or account goes on one line of the server-list file: TAB, CR and LF would break it.
BOOL CServerListDlg::CheckLine(int id, const std::string& text) {
  return server_list::BreaksLine(text) ? Fail(id, plat::LoadString(IDS_BAD_CHARACTERS)) : TRUE;
}

BOOL CServerListDlg::DoDataExchange(BOOL bSaveAndValidate) {
  struct Binding {
    int id;
    std::string* text;
  };
  // On saving, the first unreadable field stops the reading, so the fields are taken in this
  // order.
  const Binding bindings[] = {{IDC_SRVLIST_PASSWORD_CONFIRM, &m_strPasswordConfirm},
                              {IDC_SRVLIST_PASSWORD, &m_strPassword},
                              {IDC_SRVLIST_SERVER_NAME, &m_strServerName},
                              {IDC_SHARE_NAME, &m_strShareName},
                              {IDC_SRVLIST_ACCOUNT, &m_strAccount}};
  if (!bSaveAndValidate) {
    for (const Binding& b : bindings) Fields().SetText(b.id, *b.text);
    return TRUE;
  }
  for (const Binding& b : bindings) {
    // With checks off, an unreadable field silently ends the reading and the later members keep
    // their old values.
    if (!Fields().GetText(b.id, *b.text)) return m_bCheck ? Fail(b.id, plat::LoadString(IDS_BAD_CHARACTERS)) : TRUE;
  }
  if (!m_bCheck) return TRUE;
  // Runs before the empty-share check so that a typed path fills the share field first; \\srv
  // leaves an empty share, which is then refused.
  if (!TakeApartSharePath()) return FALSE;
  if (m_strShareName.empty()) return Fail(IDC_SHARE_NAME, plat::LoadString(IDS_NO_SHARE));
  if (!CheckLine(IDC_SHARE_NAME, m_strShareName) || !CheckLine(IDC_SRVLIST_ACCOUNT, m_strAccount)) return FALSE;
  // Both passwords are compared as read, so two empty fields match.
  if (m_strPassword != m_strPasswordConfirm) return Fail(IDC_SRVLIST_PASSWORD, plat::LoadString(IDS_PASSWORD_MISMATCH));
  // Apply leaves the server names alone, so their checks are made only for Add.
  if (!m_bApply) {
    if (m_strServerName.empty()) return Fail(IDC_SRVLIST_SERVER_NAME, plat::LoadString(IDS_NO_SERVER_NAME));
    if (!CheckLine(IDC_SRVLIST_SERVER_NAME, m_strServerName)) return FALSE;
    // The server-list reader skips such names: the server would vanish after the next save.
    if (server_list::IsSkippedName(m_strServerName))
      return Fail(IDC_SRVLIST_SERVER_NAME, plat::LoadString(IDS_HASH_SERVER_NAME));
  }
  return TRUE;
}

// A full path typed as the share name gives its share to the share-name field; its server goes
// into an empty server-name field, and must be the server's (every selected one's for Apply).
BOOL CServerListDlg::TakeApartSharePath() {
  const std::optional<SharePath> split = SplitSharePath(m_strShareName);
  if (!split) return TRUE;
  const SharePath& path = *split;
  if (path.server.empty()) return Fail(IDC_SHARE_NAME, plat::LoadString(IDS_NO_SERVER_NAME));
  std::vector<std::string> servers;
  if (m_bApply) {
    // Apply compares the path's server with the name in column 0 of each selected row.
    for (int row = m_ctlServers.GetNextSelected(-1); row >= 0; row = m_ctlServers.GetNextSelected(row))
      servers.push_back(m_ctlServers.GetItemText(row, 0));
  } else if (!m_strServerName.empty()) {
    servers.push_back(m_strServerName);
  }
  for (const std::string& server : servers) {
    // Example: for the path \\alpha\d, a row "ALPHA" passes because case is ignored, while a row
    // "beta" fails and the message names both servers.
    if (!plat::cp932::EqualsNoCase(server, path.server))
      return Fail(IDC_SHARE_NAME, plat::FormatMessage(plat::LoadString(IDS_SHARE_OF_OTHER_SERVER), {path.server, server}));
  }
  if (!m_bApply && m_strServerName.empty()) {
    m_strServerName = path.server;
    Fields().SetText(IDC_SRVLIST_SERVER_NAME, m_strServerName);
  }
  // The field is rewritten with the share part alone, so the user sees what is kept.
  m_strShareName = path.share;
  Fields().SetText(IDC_SHARE_NAME, m_strShareName);
  return TRUE;
}

// The duplicate test for Add matches a row's name, ignoring case, and then asks the owner page.
// Without an owner page only the rows count.
BOOL CServerListDlg::FindServer(const std::string& name) const {
  for (int row = 0; row < m_ctlServers.GetItemCount(); ++row) {
    const CItemDlg* p = m_ctlServers.GetItemData(row);
    if (p && plat::cp932::EqualsNoCase(p->GetName(), name)) return TRUE;
  }
  return m_pOwnerPage ? m_pOwnerPage->ItemNameExists(name, nullptr) : FALSE;
}

std::string CServerListDlg::ShareOf(const CServerItem* pServer) const {
  // Example: name "srv" and share field "data" give the value \\srv\data.
  return "\\\\" + pServer->GetName() + "\\" + m_strShareName;
}

void CServerListDlg::SetRow(int row, CServerItem* pServer) {
  m_ctlServers.SetItemText(row, 0, pServer->GetName());
  m_ctlServers.SetItemText(row, 1, pServer->GetShare());
  m_ctlServers.SetItemText(row, 2, pServer->GetAccount());
}

int CServerListDlg::InsertRow(CServerItem* pServer) {
  // The row keeps the server pointer as its data; Apply, Edit, Delete and OK read it back from
  // there.
  int row = m_ctlServers.InsertItem(-1, pServer->GetName(), Context().Resources().GetSmallImagePos(kRowIcon), pServer);
  // A failed insert (negative row) sets no column texts.
  if (row >= 0) SetRow(row, pServer);
  return row;
}

void CServerListDlg::OnAdd() {
  // m_bCheck is on here, so the whole entry is checked before the duplicate search.
  if (!UpdateData(TRUE)) return;
  // Every Add checks the fields: the duplicate search leaves the checks on.
  if (FindServer(m_strServerName)) {
    Context().Ui().ShowMessage(Fields().GetControls(), plat::FormatMessage(plat::LoadString(IDS_ALREADY_SET), {m_strServerName}),
                            GetCaption(), IProfileUi::Icon::Error);
    return;
  }
  auto server = std::make_unique<CServerItem>(nullptr);
  server->SetContext(Context());
  server->SetName(m_strServerName);
  // The name is set first because ShareOf reads it.
  server->SetValue(ShareOf(server.get()));
  server->SetAccount(m_strAccount);
  server->SetPassword(m_strPassword);
  InsertRow(server.get());
  // The dialog owns the new server, and the row only points at it.
  m_aOwned.push_back(std::move(server));
  // Only the name is cleared; the share, account and passwords stay for the next server.
  m_strServerName.clear();
  Fields().SetText(IDC_SRVLIST_SERVER_NAME, m_strServerName);
}

void CServerListDlg::OnApply() {
  // Set before UpdateData so that the checks skip the server name and compare against the selected
  // rows; it is reset on both ways out.
  m_bApply = TRUE;
  if (!UpdateData(TRUE)) {
    m_bApply = FALSE;
    return;
  }
  bool any = false;
  for (int row = m_ctlServers.GetNextSelected(-1); row >= 0; row = m_ctlServers.GetNextSelected(row)) {
    // Rows whose data is not a CServerItem are skipped and do not count as selected.
    auto* p = dynamic_cast<CServerItem*>(m_ctlServers.GetItemData(row));
    if (!p) continue;
    any = true;
    p->SetValue(ShareOf(p));
    p->SetAccount(m_strAccount);
    p->SetPassword(m_strPassword);
    SetRow(row, p);
  }
  if (!any)
    Context().Ui().ShowMessage(Fields().GetControls(), plat::LoadString(IDS_NOTHING_SELECTED), GetCaption(),
                            IProfileUi::Icon::Information);
  m_bApply = FALSE;
}

void CServerListDlg::OnEdit() {
  bool any = false;
  for (int row = m_ctlServers.GetNextSelected(-1); row >= 0; row = m_ctlServers.GetNextSelected(row)) {
    auto* p = dynamic_cast<CServerItem*>(m_ctlServers.GetItemData(row));
    if (!p) continue;
    any = true;
    // The server's own dialog opens over this one with its name locked, and the old parent is
    // restored afterwards.
    IDialogControls* pOldParent = p->GetParentControls();
    if (Fields().GetControls()) p->SetParentControls(Fields().GetControls());
    int result = p->EditWithNameLocked();
    p->SetParentControls(pOldParent);
    // Only rows whose edit was not cancelled are redrawn.
    if (result != IDCANCEL) SetRow(row, p);
  }
  if (!any)
    Context().Ui().ShowMessage(Fields().GetControls(), plat::LoadString(IDS_NOTHING_SELECTED), GetCaption(),
                            IProfileUi::Icon::Information);
}

void CServerListDlg::OnDelete() {
  // Deleting is allowed only in add mode.
  if (!m_bAddMode) return;
  std::vector<std::string> names;
  for (int row = m_ctlServers.GetNextSelected(-1); row >= 0; row = m_ctlServers.GetNextSelected(row))
    names.push_back(m_ctlServers.GetItemText(row, 0));
  if (names.empty()) return;
  if (Context().Ui().ConfirmDelete(Fields().GetControls(), names) == IDCANCEL) return;
  // Each pass restarts from -1 because deleting a row shifts the rows after it; the loop ends when
  // no row is left selected.
  for (int row = m_ctlServers.GetNextSelected(-1); row >= 0; row = m_ctlServers.GetNextSelected(-1)) {
    CItemDlg* p = m_ctlServers.GetItemData(row);
    m_ctlServers.DeleteItem(row);
    // The server is freed after its row is gone, so no row points at freed memory.
    std::erase_if(m_aOwned, [p](const auto& owned) { return owned.get() == p; });
  }
}

BOOL CServerListDlg::OnOK() {
  // An empty list is accepted only after a Yes; No keeps the dialog open.
  if (m_ctlServers.GetItemCount() == 0 &&
      !Context().Ui().AskYesNo(Fields().GetControls(), plat::LoadString(IDS_NO_ITEMS), GetCaption(),
                            IProfileUi::Icon::Information))
    return FALSE;
  m_bCheck = FALSE;  // OK takes the list as it is, never the entry fields
  // The result is ignored; with checks off the call only copies the fields.
  UpdateData(TRUE);
  if (m_bAddMode) {
    // In add mode the results become every row's server, still owned by the dialog until
    // TakeAddedServers.
    m_aResults.clear();
    for (int row = 0; row < m_ctlServers.GetItemCount(); ++row)
      if (auto* p = dynamic_cast<CServerItem*>(m_ctlServers.GetItemData(row))) m_aResults.push_back(p);
  } else {
    // Copies back index by index, relying on AddForEdit having kept both lists in step.
    for (std::size_t i = 0; i < m_aResults.size() && i < m_aEdited.size(); ++i) CopyServer(*m_aResults[i], *m_aEdited[i]);
    ClearEditCopies();
    // After OK in edit mode the results are the originals, which the dialog does not own.
    m_aResults = m_aEdited;
  }
  // The rows are cleared so that none points at items freed later.
  m_ctlServers.DeleteAllItems();
  EndDialog(IDOK);
  return TRUE;
}

void CServerListDlg::OnCancel() {
  m_bCheck = FALSE;
  if (m_bAddMode) {
    m_ctlServers.DeleteAllItems();
    // In add mode every server made in this session is freed.
    m_aOwned.clear();
    m_aResults.clear();
  } else {
    // In edit mode only the copies are freed; the unchanged originals become the results.
    ClearEditCopies();
    m_aResults = m_aEdited;
  }
  m_ctlServers.DeleteAllItems();
  EndDialog(IDCANCEL);
}
