/*
 * Holds one server row's record and runs its transfer. Run attaches the profile and holds m_lock
 * for the whole job. It hands the row's state to a CServerJob, then stores the job's outcome under
 * a lock of its own so GetOutcome can be read from another thread. Connect and Disconnect log the
 * share on and off with the row's own account, and m_bConnected lets only a connected item cancel
 * a connection. The dialog fills its fields in OnInitDialog and reads them back in DoDataExchange,
 * and ValidateAndStore writes them only after CheckFields finds nothing to refuse.
 */
#include "transfer/server_item.h"

#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/share_connections.h"
#include "platform/share_path.h"
#include "platform/string_table.h"
#include "platform/system_helpers.h"
#include "profiles/config.h"
#include "profiles/config_dest.h"
#include "resources/resource_ids.h"
#include "transfer/page_log.h"
#include "transfer/server_info_query.h"
#include "transfer/server_job.h"
#include "transfer/transfer_observer.h"

namespace {

// Loads the string resource and puts path into its one placeholder.
std::string Format1(UINT id, const std::string& path) { return plat::FormatMessage(plat::LoadString(id), {path}); }

}  // namespace

CServerItem::CServerItem(CConfig* pParentPage) : CItemDlg(IDD), m_pPageLog(std::make_unique<CPageLog>()) {
  SetOwnerPage(pParentPage);
}

CServerItem::~CServerItem() {
  // A connection still open when the item goes is cancelled here.
  if (m_bConnected) Disconnect();
}

// ---- Accessors ----

std::string CServerItem::GetShare() const { return GetValue(); }
void CServerItem::SetAccount(const std::string& account) { m_strAccount = account; }
std::string CServerItem::GetAccount() const { return m_strAccount; }
void CServerItem::SetPassword(const std::string& password) {
  m_strPassword = password;
  // The confirmation follows the password, so a password set from code passes the dialog's
  // mismatch check.
  m_strPasswordConfirm = password;
}
std::string CServerItem::GetPassword() const { return m_strPassword; }
void CServerItem::SetPasswordConfirm(const std::string& text) { m_strPasswordConfirm = text; }
std::string CServerItem::GetPasswordConfirm() const { return m_strPasswordConfirm; }

void CServerItem::SetRow(int row) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_nRow = row;
}
int CServerItem::GetRow() const { return m_nRow; }

void CServerItem::SetOwner(ITransferObserver* pOwner) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_pOwnerView = pOwner;
}

void CServerItem::SetCancel(int cancel) { m_bCancel = cancel; }
int CServerItem::IsCancelled() const { return m_bCancel; }
// Reads the atomic pointer without m_lock, so it can be asked while Run holds the lock for a whole
// job.
BOOL CServerItem::IsRunning() const { return m_pProfile.load() != nullptr; }
BOOL CServerItem::IsOwnerRunning() const { return m_pOwnerView && m_pOwnerView->IsRunning(); }

// ---- The job ----

BOOL CServerItem::Run(CConfigDest* pProfile) {
  if (!pProfile) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_pProfile = pProfile;
  // The job gets m_bCancel by reference, but the observer and row as they are now; SetOwner and
  // SetRow wait on m_lock, so neither changes while this job runs.
  CServerJob job(*this, *pProfile, m_pOwnerView, m_nRow, m_bCancel, CopyQueueMaker());
  const BOOL result = job.Run();
  {
    // A lock apart from m_lock, so GetOutcome need not wait for a running job to end.
    std::lock_guard<std::mutex> outcomeGuard(m_outcomeLock);
    m_lastOutcome = job.Outcome();
  }
  // Cleared only after the outcome is stored, so once IsRunning turns false GetOutcome already
  // gives this run's result.
  m_pProfile = nullptr;
  return result;
}

CTransferOutcome CServerItem::GetOutcome() const {
  std::lock_guard<std::mutex> guard(m_outcomeLock);
  return m_lastOutcome;
}

bool CServerItem::CredentialsForShareOf(const CConfig* list, const std::string& path,
                                        std::optional<std::string>& password, std::optional<std::string>& account) {
  if (!list) return false;
  // The first matching server wins. Both outputs are reset only on a match, so on false they keep
  // what the caller put in them.
  for (int i = 0; i < list->GetItemCount(); ++i) {
    const auto* server = dynamic_cast<const CServerItem*>(list->GetItemAt(i));
    if (!server || !plat::smb::SameServer(path, server->GetShare())) continue;
    password.reset();
    account.reset();
    if (!server->m_strPassword.empty()) password = server->m_strPassword;
    if (!server->m_strAccount.empty()) account = server->m_strAccount;
    return true;
  }
  return false;
}

bool CServerItem::ConnectionOf(plat::shares::RowConnection& out) const {
  if (IsPasswordUnusable()) return false;
  // As Connect gives them: an empty password or account as none.
  out = {GetShare(), std::nullopt, std::nullopt};
  if (!m_strPassword.empty()) out.password = m_strPassword;
  if (!m_strAccount.empty()) out.account = m_strAccount;
  return true;
}

BOOL CServerItem::Connect() {
  const std::string share = GetShare();
  // A password that could not be unprotected fails the logon instead of trying the share with no
  // password.
  if (IsPasswordUnusable()) return plat::Fail(ERROR_DECRYPTION_FAILED);
  // An empty password or account is passed as none.
  std::optional<std::string> password, account;
  if (!m_strPassword.empty()) password = m_strPassword;
  if (!m_strAccount.empty()) account = m_strAccount;
  // The row logs on with its own account only: no other connection lends it credentials.
  DWORD rc = plat::shares::AddConnection(share, password, account);
  // When the first logon fails for a reason other than a credential conflict and the row has no
  // password, it is tried once more with an empty password in place of none.
  if (rc != ERROR_SUCCESS && rc != ERROR_SESSION_CREDENTIAL_CONFLICT && m_strPassword.empty())
    rc = plat::shares::AddConnection(share, std::string(), account);
  if (rc == ERROR_SUCCESS) {
    m_bConnected = true;
    return TRUE;
  }
  // The caller reads rc through the last error, for its log line and its ERROR_CANCELLED check.
  plat::SetLastError(rc);
  return FALSE;
}

BOOL CServerItem::Disconnect() {
  // A job that never connected cancels nothing: another job's use of the share stays.
  if (!m_bConnected.exchange(false)) return TRUE;
  const DWORD rc = plat::shares::CancelConnection(GetShare());
  // NERR_UseNotFound means the connection is already gone, which counts as done.
  if (rc == ERROR_SUCCESS || rc == NERR_UseNotFound) return TRUE;
  // Read once, since Run may clear the profile meanwhile; with no profile attached nothing is
  // logged.
  CConfigDest* profile = m_pProfile;
  if (profile && profile->GetLogError()) m_pPageLog->AddLine(CServerJob::LOG_ERROR, "DISCONNECT", GetShare(), FormatSystemError(rc));
  plat::SetLastError(rc);
  return FALSE;
}

// ---- Dialog 1019 ----

std::optional<CServerItem::Refusal> CServerItem::CheckFields(const std::string& name, const std::string& share,
                                                             const std::string& account, const std::string& password,
                                                             const std::string& confirm) const {
  // The first failed check is returned. With both the name and the share empty, only
  // IDS_NO_SERVER_NAME is given, with the focus on the name.
  if (name.empty()) return Refusal{IDS_NO_SERVER_NAME, IDC_ITEM_NAME, plat::LoadString(IDS_NO_SERVER_NAME)};
  // The server list is a tab-separated file: these characters would break its lines, and a
  // name starting with '#' would be skipped when the file is read again.
  const auto breaksLine = [](const std::string& s) { return s.find_first_of("\t\r\n") != std::string::npos; };
  if (breaksLine(name)) return Refusal{IDS_BAD_CHARACTERS, IDC_ITEM_NAME, plat::LoadString(IDS_BAD_CHARACTERS)};
  // name[0] exists here, because the empty name was refused above.
  if (name[0] == '#') return Refusal{IDS_HASH_SERVER_NAME, IDC_ITEM_NAME, plat::LoadString(IDS_HASH_SERVER_NAME)};
  CConfig* page = GetOwnerPage();
  if (page && page->ItemNameExists(name, this))
    return Refusal{IDS_ALREADY_SET, IDC_ITEM_NAME, Format1(IDS_ALREADY_SET, name)};
  if (share.empty()) return Refusal{IDS_NO_SHARE, IDC_ITEM_VALUE, plat::LoadString(IDS_NO_SHARE)};
  if (breaksLine(share)) return Refusal{IDS_BAD_CHARACTERS, IDC_ITEM_VALUE, plat::LoadString(IDS_BAD_CHARACTERS)};
  if (breaksLine(account)) return Refusal{IDS_BAD_CHARACTERS, IDC_SERVER_ACCOUNT, plat::LoadString(IDS_BAD_CHARACTERS)};
  // Only the two texts are compared: an empty password with an empty confirmation passes.
  if (password != confirm)
    return Refusal{IDS_PASSWORD_MISMATCH, IDC_SERVER_PASSWORD, plat::LoadString(IDS_PASSWORD_MISMATCH)};
  return std::nullopt;
}

BOOL CServerItem::ValidateAndStore(const std::string& name, const std::string& share, const std::string& account,
                                   const std::string& password, const std::string& confirm) {
  if (auto refusal = CheckFields(name, share, account, password, confirm))
    return FailField(refusal->controlId, refusal->text, plat::LoadString(IDS_SERVER_SETTINGS));
  // Nothing is written when a check refused, so a refused dialog leaves the item as it was.
  SetName(name);
  SetValue(share);
  m_strAccount = account;
  m_strPassword = password;
  m_strPasswordConfirm = confirm;
  return TRUE;
}

int CServerItem::EditModal(CConfig* pOwner) {
  SetOwnerPage(pOwner);
  // The log page takes the current name before the sheet shows it.
  m_pPageLog->SetServerName(GetName());
  return Context().Windows().RunSheet(*this);
}

int CServerItem::EditWithNameLocked() {
  m_bNameLocked = true;
  const int result = DoModal();
  // Reset after the dialog, so later dialogs have the name editable again.
  m_bNameLocked = false;
  return result;
}

std::string CServerItem::GetDialogCaption() const {
  // A text that cannot be converted gives an empty caption.
  return plat::cp932::FromUtf8(plat::DialogText(IDD_SERVER_ITEM, IDT_CAPTION)).value_or("");
}

BOOL CServerItem::OnInitDialog() {
  CDialogFields& f = Fields();
  f.SetText(IDC_ITEM_NAME, GetName());
  f.SetText(IDC_ITEM_VALUE, GetValue());
  f.SetText(IDC_SERVER_ACCOUNT, m_strAccount);
  f.SetText(IDC_SERVER_PASSWORD, m_strPassword);
  f.SetText(IDC_SERVER_PASSWORD_CONFIRM, m_strPasswordConfirm);
  const bool running = IsOwnerRunning();
  // While the owner's run goes on, all five fields are read-only; the name is also read-only while
  // locked.
  f.Enable(IDC_ITEM_NAME, !running && !m_bNameLocked);
  for (int id : {IDC_ITEM_VALUE, IDC_SERVER_ACCOUNT, IDC_SERVER_PASSWORD, IDC_SERVER_PASSWORD_CONFIRM}) f.Enable(id, !running);
  return TRUE;
}

BOOL CServerItem::DoDataExchange(BOOL bSaveAndValidate) {
  // The loading direction only refills the fields.
  if (!bSaveAndValidate) return OnInitDialog();
  const std::string caption = plat::LoadString(IDS_SERVER_SETTINGS);
  std::string name, share, account, password, confirm;
  // Reading stops at the first field that fails, and then nothing is stored.
  if (!ReadField(IDC_ITEM_NAME, name, caption) || !ReadField(IDC_ITEM_VALUE, share, caption) ||
      !ReadField(IDC_SERVER_ACCOUNT, account, caption) || !ReadField(IDC_SERVER_PASSWORD, password, caption) ||
      !ReadField(IDC_SERVER_PASSWORD_CONFIRM, confirm, caption))
    return FALSE;
  return ValidateAndStore(name, share, account, password, confirm);
}
