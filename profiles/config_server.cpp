/*
 * Keeps the servers of the server-list page: ReadProfile turns each record of the file into a
 * CServerItem owned by the page, and WriteProfile turns them back into records. Stored password
 * fields that could not be unprotected are kept by item pointer and written back while the
 * password stays empty, and every removal path prunes them. Adding and editing go through the
 * server-list dialog; a single edit goes through the server's own dialog.
 */
#include "profiles/config_server.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/string_table.h"
#include "profiles/server_list_dlg.h"
#include "profiles/server_list_io.h"
#include "resources/resource_ids.h"
#include "transfer/server_item.h"

namespace {
constexpr int kTabIcon = 0;  // the server (entry 2 is the server with the error badge of a failed row)
constexpr int kRowIcon = 0;
}  // namespace

CConfigServer::CConfigServer(const CProfileContext& context) : CConfig(context, IDD) {
  CConfigSettings s;
  s.nCaptionId = IDS_SERVERS;
  s.strKind = "ServerProfile";
  s.nTabIcon = kTabIcon;
  s.nRowIcon = kRowIcon;
  s.nFilterId = IDS_SERVER_PROFILE_FILTER;
  s.strDefaultFileName = "Server.txt";
  s.strDefaultExt = "txt";
  s.nOpenTitleId = IDS_OPEN_SERVER_PROFILE;
  s.nSaveTitleId = IDS_SAVE_SERVER_PROFILE;
  s.strInitialDir = AppLocalProfileDir();
  s.strPathLabelUtf8 = plat::DialogText(IDD_SERVER_PAGE, IDT_LOCATION_LABEL);
  ApplySettings(s);
}

CServerItem* CConfigServer::GetServer(int index) const { return dynamic_cast<CServerItem*>(GetItemAt(index)); }

// Entries that are not servers are skipped. Only a successful write clears the dropped lines,
// because the new file holds only the page's servers.
BOOL CConfigServer::WriteProfile(const std::string& path) {
  std::vector<server_list::ServerRecord> servers;
  for (int i = 0; i < GetItemCount(); ++i) {
    const CServerItem* p = GetServer(i);
    if (!p) continue;
    server_list::ServerRecord record{p->GetName(), p->GetShare(), p->GetAccount(), p->GetPassword(), ""};
    auto unusable = m_unusablePasswords.find(p);
    // A server read with a stored field it could not use, and still without a password, gets that
    // field back; once a password is typed, the field stays empty.
    if (record.password.empty() && unusable != m_unusablePasswords.end()) record.unusablePasswordField = unusable->second;
    servers.push_back(std::move(record));
  }
  if (!server_list::WriteFile(path, servers)) return FALSE;
  m_droppedLines.clear();
  m_nDroppedLines = 0;
  return TRUE;
}

BOOL CConfigServer::ReadProfile() {
  // For each name, the reader asks whether the page already has it. A failed read returns FALSE
  // and leaves the dropped lines as they were.
  std::optional<server_list::ParseResult> file = server_list::ReadFile(
      m_strProfilePath, [this](const std::string& name) { return ItemNameExists(name, nullptr) != FALSE; });
  if (!file) return FALSE;
  m_droppedLines = std::move(file->dropped);
  m_nDroppedLines = file->droppedCount;
  for (const server_list::ServerRecord& s : file->servers) {
    // The page is the server's owner, so a job can ask IsPasswordUnusable before connecting.
    auto* p = new CServerItem(this);
    p->SetName(s.name);
    p->SetValue(s.share);
    p->SetAccount(s.account);
    p->SetPassword(s.password);
    AddItem(p);
    if (!s.unusablePasswordField.empty()) {
      m_unusablePasswords[p] = s.unusablePasswordField;
      p->SetPasswordUnusable(true);
    }
  }
  // Plain passwords of an older file are written protected by the next save.
  if (file->plainPasswords) SetModifiedFlag(true);
  return TRUE;
}

BOOL CConfigServer::IsPasswordUnusable(const CServerItem* pServer) const {
  // TRUE only when the server is non-null, is flagged, and still has a kept field.
  return pServer && pServer->IsPasswordUnusable() && m_unusablePasswords.count(pServer) ? TRUE : FALSE;
}

void CConfigServer::ForgetRemovedServers() {
  // Entries are matched by pointer against m_aItems, so the kept field of a server no longer on
  // the page is dropped.
  std::erase_if(m_unusablePasswords, [this](const auto& entry) {
    return FindItem(entry.first) == m_aItems.end();
  });
}

void CConfigServer::OnButtonDelete() {
  CConfig::OnButtonDelete();
  ForgetRemovedServers();
}

std::unique_ptr<CItemDlg> CConfigServer::RemoveItemAt(int index) {
  std::unique_ptr<CItemDlg> item = CConfig::RemoveItemAt(index);
  ForgetRemovedServers();
  return item;
}

void CConfigServer::RemoveAllItems() {
  CConfig::RemoveAllItems();
  // Nothing is left on the page, so the whole map and the dropped lines go at once.
  m_unusablePasswords.clear();
  m_droppedLines.clear();
  m_nDroppedLines = 0;
}

CItemDlg* CConfigServer::CreateItem() { return new CServerItem(nullptr); }

void CConfigServer::InsertColumns() {
  m_ctlList.InsertColumn(0, plat::LoadString(IDS_SERVER_NAME), CConfigListCtrl::Align::Left, 130);
  m_ctlList.InsertColumn(1, plat::LoadString(IDS_SHARE_NAME), CConfigListCtrl::Align::Left, 200);
  m_ctlList.InsertColumn(2, plat::LoadString(IDS_ACCOUNT), CConfigListCtrl::Align::Left, 120);
}

int CConfigServer::SetItemRow(int row, CItemDlg* pItem) {
  // Column 2 is written at the row the base returns, which need not be the row passed in.
  row = CConfig::SetItemRow(row, pItem);
  if (auto* p = dynamic_cast<CServerItem*>(pItem)) m_ctlList.SetItemText(row, 2, p->GetAccount());
  return row;
}

int CConfigServer::CompareItems(int column, CItemDlg* pA, CItemDlg* pB) const {
  auto* a = dynamic_cast<CServerItem*>(pA);
  auto* b = dynamic_cast<CServerItem*>(pB);
  // A server compared with itself, or an entry that is not a server, falls through to the base
  // comparison.
  if (column == 2 && a && b && a != b) return plat::cp932::CompareNoCase(a->GetAccount(), b->GetAccount());
  return CConfig::CompareItems(column, pA, pB);
}

BOOL CConfigServer::PrepareWizardPage() {
  if (m_bHideInWizard) return FALSE;
  // With no profile path and no servers, the dialog opens before the page is shown; a page hidden
  // in the wizard returns FALSE first.
  if (!HasProfilePath() && GetItemCount() == 0) OnAddServers();
  return TRUE;
}

BOOL CConfigServer::OpenRecentProfile() { return TRUE; }

int CConfigServer::RunServerListDlg(CServerListDlg& dlg) { return dlg.DoModal(); }

void CConfigServer::OnAddServers() {
  CServerListDlg dlg(Context());
  dlg.SetParentControls(Fields().GetControls());
  dlg.SetOwnerPage(this);
  // Only a cancel leaves the page as it was; an accept that adds no servers still calls
  // CancelToClose.
  if (RunServerListDlg(dlg) == IDCANCEL) return;
  CancelToClose();
  for (std::unique_ptr<CServerItem>& server : dlg.TakeAddedServers()) {
    // The pointer is taken before the move empties the unique_ptr.
    CServerItem* p = server.get();
    AddItem(std::move(server));
    InsertItemRow(p, -1);
    SetModifiedFlag(true);
  }
}

void CConfigServer::OnEditServers() {
  CServerListDlg dlg(Context());
  dlg.SetParentControls(Fields().GetControls());
  dlg.SetOwnerPage(this);
  std::vector<int> rows;
  for (int row = m_ctlList.GetNextSelected(-1); row >= 0; row = m_ctlList.GetNextSelected(row)) {
    auto* p = dynamic_cast<CServerItem*>(m_ctlList.GetItemData(row));
    if (!p) continue;
    rows.push_back(row);
    dlg.AddForEdit(p);
  }
  // When no selected row holds a server, no dialog runs.
  if (rows.empty()) return;
  int result;
  if (rows.size() == 1) {
    // The copies made by AddForEdit are dropped, because the one server goes through its own
    // EditModal instead of the list dialog.
    dlg.ClearEditCopies();
    result = m_ctlList.GetItemData(rows.front())->EditModal(this);
  } else {
    result = RunServerListDlg(dlg);
  }
  if (result == IDCANCEL) return;
  CancelToClose();
  // Any accept marks the page modified and refreshes every edited row, whether or not a value
  // changed.
  SetModifiedFlag(true);
  for (int row : rows) SetItemRow(row, m_ctlList.GetItemData(row));
}
