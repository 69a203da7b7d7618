#include "transfer/server_item.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/path_text.h"
#include "platform/share_connections.h"
#include "platform/share_path.h"
#include "platform/string_table.h"
#include "platform/system_helpers.h"
#include "profiles/config.h"
#include "profiles/config_dest.h"
#include "profiles/transfer_file_item.h"
#include "resources/resource_ids.h"
#include "transfer/copy_rules.h"
#include "transfer/page_log.h"
#include "transfer/received_catalog.h"
#include "transfer/server_info_query.h"
#include "transfer/server_transfer_run.h"
#include "transfer/transfer_observer.h"

namespace fs = plat::fs;

namespace {

std::string Format1(UINT id, const std::string& path) { return plat::FormatMessage(plat::LoadString(id), {path}); }

std::string LastErrorText() { return FormatSystemError(plat::GetLastError()); }

// The last component of a path ('\' or '/').
std::string FileNameOf(const std::string& path) {
  std::size_t cut = plat::cp932::ReverseFind(path, '\\');
  const std::size_t slash = plat::cp932::ReverseFind(path, '/');
  if (slash != std::string::npos && (cut == std::string::npos || slash > cut)) cut = slash;
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A folder followed by the separator of its side, unless it already ends with one.
std::string WithSeparator(const std::string& folder) {
  return copy_rules::WithTrailingSeparator(folder, fs::IsSharePath(folder) ? '\\' : '/');
}

std::int64_t ParseBytes(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// What the job reads of the share's disk page.
std::string DiskFreeShortText(const CPageDisk& page) { return page.GetFreeShort(); }
std::string DiskTotalShortText(const CPageDisk& page) { return page.GetTotalShort(); }

// Keeps the thread's last error across calls that may change it.
class LastErrorKeeper {
 public:
  LastErrorKeeper() : m_error(plat::GetLastError()) {}
  ~LastErrorKeeper() { plat::SetLastError(m_error); }

 private:
  DWORD m_error;
};

}  // namespace

CServerItem::CServerItem(CConfig* pParentPage) : CItemDlg(IDD), m_pPageLog(std::make_unique<CPageLog>()) {
  SetOwnerPage(pParentPage);
}

CServerItem::~CServerItem() {
  if (m_bConnected) Disconnect();
}

// ---- Accessors ----

std::string CServerItem::GetShare() const { return GetValue(); }
void CServerItem::SetAccount(const std::string& account) { m_strAccount = account; }
std::string CServerItem::GetAccount() const { return m_strAccount; }
void CServerItem::SetPassword(const std::string& password) {
  m_strPassword = password;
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
BOOL CServerItem::IsRunning() const { return m_pProfile.load() != nullptr; }
BOOL CServerItem::IsOwnerRunning() const { return m_pOwnerView && m_pOwnerView->IsRunning(); }

// ---- Notifications (worker thread, item lock held) ----

bool CServerItem::CanNotify() const { return m_pOwnerView && m_nRow != -1; }

void CServerItem::NotifyStatusId(UINT stringId) {
  const CTransferOutcome::State state = CTransferOutcome::StateOfStatus(stringId);
  if (state != CTransferOutcome::State::kNotRun) m_state = state;
  if (CanNotify()) m_pOwnerView->OnServerStatusId(m_nRow, stringId);
}

CTransferOutcome CServerItem::GetOutcome() const {
  CTransferOutcome outcome;
  outcome.state = m_state;
  outcome.copied = m_nCopied;
  outcome.skipped = m_nSkipped;
  outcome.failed = m_nFailed;
  outcome.bytes = m_nBytes;
  outcome.milliseconds = m_nMilliseconds;
  return outcome;
}
void CServerItem::NotifySituation(const std::string& text) {
  if (CanNotify()) m_pOwnerView->OnServerSituation(m_nRow, text);
}
void CServerItem::NotifyDetail(const std::string& text) {
  if (CanNotify()) m_pOwnerView->OnServerDetail(m_nRow, text);
}
void CServerItem::NotifyDiskSpace(const std::string& freeText, const std::string& totalText) {
  if (CanNotify()) m_pOwnerView->OnServerDiskSpace(m_nRow, freeText, totalText);
}
void CServerItem::NotifyFolders(const std::string& source, const std::string& destination) {
  if (CanNotify()) m_pOwnerView->OnServerFolders(m_nRow, source, destination);
}
void CServerItem::NotifyTotals(std::int64_t bytes, std::int64_t milliseconds, int copied) {
  if (CanNotify()) m_pOwnerView->OnServerTotals(m_nRow, bytes, milliseconds, copied);
}
void CServerItem::NotifyFailed(int failed) {
  if (CanNotify()) m_pOwnerView->OnServerFailed(m_nRow, failed);
}
void CServerItem::NotifySkipped(int skipped) {
  if (CanNotify()) m_pOwnerView->OnServerSkipped(m_nRow, skipped);
}

// ---- Logging ----

bool CServerItem::ProfileLogs(int level) const {
  CConfigDest* profile = m_pProfile;
  if (!profile || !m_pPageLog) return false;
  switch (level) {
    case LOG_INFO: return profile->GetLogInfo();
    case LOG_NOTICE: return profile->GetLogNotice();
    case LOG_ERROR: return profile->GetLogError();
    case LOG_REPORT: return profile->GetLogReport();
  }
  return false;
}

void CServerItem::LogEvent(int level, const std::string& event, const std::string& subject, const std::string& detail) {
  if (ProfileLogs(level)) m_pPageLog->AddLine(level, event, subject, detail);
}

void CServerItem::LogComparison(int level, const std::string& event, const fs::FindData& source,
                                const fs::FindData& target) {
  if (!ProfileLogs(level)) return;
  auto line = [](const char* head, const fs::FindData& d) {
    return plat::StringPrintf("%sSIZE=[%llu],LowDT=[%lu],HighDT=[%lu]", head, static_cast<unsigned long long>(d.size),
                              static_cast<unsigned long>(d.lastWriteTime & 0xFFFFFFFFu),
                              static_cast<unsigned long>(d.lastWriteTime >> 32));
  };
  m_pPageLog->AddLine(level, event, FileNameOf(source.name), line("BASE----", source));
  m_pPageLog->AddLine(level, event, FileNameOf(target.name), line("TARGET--", target));
}

// ---- The job ----

bool CServerItem::StopRequested() {
  if (!m_bCancel.exchange(0)) return false;
  NotifyStatusId(IDS_CANCELLED);
  LogEvent(LOG_NOTICE, "CANCELLED", std::string(), std::string());
  return true;
}

void CServerItem::FailStep(const char* event, const std::string& subject, UINT situationId, const std::string& path) {
  // A step that a stop cut off is the stop, logged as such, not a failed step.
  if (plat::GetLastError() == ERROR_CANCELLED && m_bCancel) {
    RecordInOrder([this] { StopRequested(); });
    return;
  }
  const std::string detail = LastErrorText();
  // After what the copies handed over before it report.
  RecordInOrder([this, event, subject, situationId, path, detail] {
    NotifyDetail(detail);
    LogEvent(LOG_ERROR, event, subject, detail);
    NotifyStatusId(IDS_ERROR);
    NotifySituation(Format1(situationId, path));
  });
}

// The job met an exception: the server's log says what it was and where, and the row ends as an
// error.
void CServerItem::FailOnException(const std::string& what, const std::string& where) {
  const std::string detail = plat::FormatMessage(plat::LoadString(IDS_JOB_EXCEPTION), {what});
  NotifyDetail(detail);
  LogEvent(LOG_ERROR, "EXCEPTION", GetName() + " " + where, detail);
  NotifyStatusId(IDS_ERROR);
}

BOOL CServerItem::Run(CConfigDest* pProfile) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // A stop request ends a share call that is waiting on the server at once.
  const fs::InterruptScope interrupt(&m_bCancel);
  m_pProfile = pProfile;
  LogEvent(LOG_NOTICE, "STARTED", GetName(), std::string());
  m_nCopied = m_nFailed = m_nSkipped = 0;
  m_nMilliseconds = m_nBytes = 0;
  m_state = CTransferOutcome::State::kNotRun;
  m_pRun = std::make_unique<CServerTransferRun>();

  const BOOL result = TransferAll();
  m_pRun.reset();
  // A walk that a stop cut short between its checks still says it was stopped.
  if (!result && m_bCancel) StopRequested();

  // A stop request that came after the last stop check must not reach the next run.
  m_bCancel = 0;
  Disconnect();
  LogEvent(LOG_NOTICE, "TERMINATE", GetName(), std::string());

  auto report = [this](UINT titleId, std::int64_t value) {
    LogEvent(LOG_REPORT, "REPORT", plat::LoadString(titleId), std::to_string(value));
  };
  if (const std::optional<DiskPageData> disk = m_shareInfo.GetDisk()) {
    report(IDS_FREE_SPACE, ParseBytes(disk->m_strFree));
    report(IDS_TOTAL_SPACE, ParseBytes(disk->m_strTotal));
  }
  report(IDS_SUCCEEDED, m_nCopied);
  report(IDS_SKIPPED, m_nSkipped);
  report(IDS_FAILED, m_nFailed);
  report(IDS_SIZE, m_nBytes);
  report(IDS_ELAPSED_SECONDS, m_nMilliseconds / 1000);

  // The row's end is taken before its log is saved: a slow log folder is not the server's time.
  if (CanNotify()) m_pOwnerView->OnServerEnded(m_nRow);
  if (pProfile && pProfile->GetLogAutoSave() && m_pPageLog) SaveLogAfterRun();
  m_pProfile = nullptr;
  return result;
}

bool CServerItem::CredentialsForShareOf(const CConfig* list, const std::string& path,
                                        std::optional<std::string>& password, std::optional<std::string>& account) {
  if (!list) return false;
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

std::unique_ptr<plat::shares::ConnectionForWrite> CServerItem::LogFolderConnection(const std::string& path) const {
  // The folder's server is logged on to with the account of a server of the list on it (this
  // job's own first), else with a connection it already has.
  std::optional<std::string> password, account;
  if (plat::smb::SameServer(path, GetShare())) {
    if (!m_strPassword.empty()) password = m_strPassword;
    if (!m_strAccount.empty()) account = m_strAccount;
  } else {
    CredentialsForShareOf(GetOwnerPage(), path, password, account);
  }
  return std::make_unique<plat::shares::ConnectionForWrite>(path, password, account);
}

std::shared_ptr<CLogFolder> CServerItem::RunLogFolder() const {
  // The run's folder, shared with the other jobs of the run; a job without one has its own.
  const CEngineContext context = m_pOwnerView ? m_pOwnerView->GetEngineContext() : CEngineContext{};
  if (context.logFolder && context.logFolder->Path() == m_pPageLog->GetLogFolder()) return context.logFolder;
  return std::make_shared<CLogFolder>(m_pPageLog->GetLogFolder());
}

void CServerItem::SaveLogAfterRun() {
  if (m_pPageLog->GetLogFolder().empty()) return;
  std::string text;
  const auto connect = [this](const std::string& path) { return LogFolderConnection(path); };
  if (m_pPageLog->SaveAfterJob(*RunLogFolder(), m_logAtStart, connect, text)) return;
  NotifyDetail(text);
  if (CanNotify()) m_pOwnerView->OnServerLogFailed(m_nRow, text);
}

bool CServerItem::QueryShareInformation() {
  const std::string share = GetShare();
  if (!m_pPageVolume) m_pPageVolume = std::make_unique<CPageVolume>();
  if (!m_pPageVolume->Query(share)) m_pPageVolume.reset();
  m_shareInfo.Publish(m_pPageVolume.get(), m_pPageDisk.get());
  if (StopRequested()) return false;
  if (!m_pPageDisk) m_pPageDisk = std::make_unique<CPageDisk>();
  if (m_pPageDisk->Query(share))
    NotifyDiskSpace(DiskFreeShortText(*m_pPageDisk), DiskTotalShortText(*m_pPageDisk));
  else
    m_pPageDisk.reset();
  m_shareInfo.Publish(m_pPageVolume.get(), m_pPageDisk.get());
  return true;
}

BOOL CServerItem::TransferAll() {
  CConfigDest* profile = m_pProfile;
  m_pPageLog->SetLogFolder(profile->GetLogDirectory());
  m_pPageLog->SetServerName(GetName());
  m_logAtStart.reset();
  if (profile->GetLogAutoSave()) {
    // What this job's log may replace at its end: the file as it is now.
    const auto connect = [this](const std::string& path) { return LogFolderConnection(path); };
    m_logAtStart = m_pPageLog->AutoFileAtJobStart(*RunLogFolder(), connect);
  }
  if (StopRequested()) return FALSE;

  NotifyStatusId(IDS_STATUS_CONNECTING);
  if (!Connect()) {
    // A stop that ended the logon is honoured as a stop.
    if (plat::GetLastError() == ERROR_CANCELLED && StopRequested()) return FALSE;
    const std::string detail = LastErrorText();
    NotifyDetail(detail);
    LogEvent(LOG_ERROR, "CONNECT", GetShare(), detail);
    NotifySituation(Format1(IDS_CANNOT_CONNECT, GetShare()));
    NotifyStatusId(IDS_CONNECT_ERROR);
    return FALSE;
  }
  LogEvent(LOG_INFO, "CONNECTED", GetShare(), std::string());

  if (StopRequested() || !QueryShareInformation()) return FALSE;

  // The job's copies run on several connections of the server; every one of them is recorded
  // before the job goes on past its entries.
  struct CopiesEnd {
    CServerItem* self;
    ~CopiesEnd() { self->SettleCopies(); }
  } copiesEnd{this};

  NotifyStatusId(IDS_CONNECTED);
  NotifyFailed(m_nFailed);
  NotifySkipped(m_nSkipped);
  NotifyTotals(m_nBytes, m_nMilliseconds, m_nCopied);

  BOOL result = TRUE;
  try {
    const bool send = IsSending();
    for (int i = 0; i < profile->GetItemCount(); ++i) {
      if (StopCheck()) {
        result = FALSE;
        break;
      }
      auto* entry = static_cast<CTransferFileItem*>(profile->GetItemAt(i));
      const std::string sourceDir = entry->GetSourceDir();
      if (!send && (!copy_rules::IsSafeFolderName(GetName()) || !copy_rules::StaysInside(sourceDir))) {
        // Received files would land outside the target folder.
        const std::string target = entry->GetTargetDir();
        plat::SetLastError(ERROR_BAD_PATHNAME);
        FailStep("MKDIR", target, IDS_CANNOT_MAKE, target);
        result = FALSE;
        break;
      }
      const copy_rules::EntryFolders folders =
          copy_rules::BuildEntryFolders(send, GetShare(), GetName(), sourceDir, entry->GetTargetDir());
      m_pRun->BeginEntry();
      result = CopyDirectory(folders.source, folders.destination, entry->GetSubdirectories(),
                             entry->GetFilePattern(), entry->GetFlags());
      if (!result) break;
    }
    // The row's end: the only wait for the copies in flight.
    if (!SettleCopies()) result = FALSE;
  } catch (const std::exception& e) {
    FailOnException(e.what(), GetShare());
    return FALSE;
  } catch (...) {
    FailOnException("unknown exception", GetShare());
    return FALSE;
  }
  NotifyFolders(std::string(), std::string());
  if (result) NotifyStatusId(IDS_DONE);
  return result;
}

bool CServerItem::IsSending() const {
  CConfigDest* profile = m_pProfile;
  return profile && profile->GetDirection() == 1;
}

BOOL CServerItem::Connect() {
  const std::string share = GetShare();
  if (IsPasswordUnusable()) return plat::Fail(ERROR_DECRYPTION_FAILED);
  // An empty password or account is passed as none.
  std::optional<std::string> password, account;
  if (!m_strPassword.empty()) password = m_strPassword;
  if (!m_strAccount.empty()) account = m_strAccount;
  DWORD rc = plat::shares::AddConnection(share, password, account);
  if (rc == ERROR_SESSION_CREDENTIAL_CONFLICT)
    rc = plat::shares::AddConnection(share, std::nullopt, std::nullopt);  // the existing credentials
  else if (rc != ERROR_SUCCESS && m_strPassword.empty())
    rc = plat::shares::AddConnection(share, std::string(), account);
  if (rc == ERROR_SUCCESS) {
    m_bConnected = true;
    return TRUE;
  }
  plat::SetLastError(rc);
  return FALSE;
}

BOOL CServerItem::Disconnect() {
  // A job that never connected cancels nothing: another job's use of the share stays.
  if (!m_bConnected.exchange(false)) return TRUE;
  const DWORD rc = plat::shares::CancelConnection(GetShare());
  if (rc == ERROR_SUCCESS || rc == NERR_UseNotFound) return TRUE;
  LogEvent(LOG_ERROR, "DISCONNECT", GetShare(), FormatSystemError(rc));
  plat::SetLastError(rc);
  return FALSE;
}

bool CServerItem::FileFailed(const char* event, const std::string& subject, UINT situationId,
                             const std::string& path) {
  return FileFailed(event, subject, situationId, path, LastErrorText());
}

bool CServerItem::FileFailed(const char* event, const std::string& subject, UINT situationId, const std::string& path,
                             const std::string& detail) {
  CConfigDest* profile = m_pProfile;
  const bool goOn = profile && profile->ContinueOnError();
  RecordInOrder([this, event, subject, situationId, path, detail, goOn] {
    NotifyDetail(detail);
    LogEvent(LOG_ERROR, event, subject, detail);
    NotifySituation(Format1(situationId, path));
    NotifyFailed(++m_nFailed);
    if (!goOn) {
      NotifyStatusId(IDS_ERROR);
      m_pRun->EndWalk();
    }
  });
  return goOn;
}

bool CServerItem::MakeDestinationFolder(const std::string& folder) {
  const std::string key = CServerTransferRun::FolderKey(folder);
  if (m_pRun->IsKnown(key)) return true;
  // Most often the parent is there: one request makes the folder; else the tree is walked.
  if (fs::CreateDirectory(folder)) {
    m_pRun->MarkMade(key);
  } else if (!CreateDirectoryTree(folder)) {
    FailStep("MKDIR", folder, IDS_CANNOT_MAKE, folder);
    return false;
  }
  m_pRun->MarkKnown(key);
  return true;
}

BOOL CServerItem::CopyDirectory(const std::string& source, const std::string& destination, BOOL bSubdirectories,
                                const std::string& pattern, int flags) {
  return WalkFolder(source, destination, bSubdirectories, pattern, flags, std::string());
}

BOOL CServerItem::WalkFolder(const std::string& source, const std::string& destination, BOOL bSubdirectories,
                             const std::string& pattern, int flags, const std::string& caseFolder) {
  // The walk does not wait for the copies of the folders before it: what it reports comes
  // after what they report.
  RecordInOrder([this] { NotifyStatusId(IDS_TRANSFERRING); });
  if (StopCheck()) return FALSE;
  RecordInOrder([this, source, destination] { NotifyFolders(source, destination); });

  const std::string S = WithSeparator(source);
  const std::string D = WithSeparator(destination);
  std::string destinationFile;
  bool destinationMade = false;  // this walk has made or found the destination folder
  std::optional<DestinationListing> listing;  // made at the first file
  // The names this walk has handed over, upper-case: a second name that differs only in case
  // would land on the same file.
  std::unordered_map<std::string, std::string> handled;
  try {
    fs::FindData found;
    std::vector<fs::RefusedName> refused;  // listed names that cannot be copied
    auto found_listing = fs::FindFirst(S + pattern, found, &refused);
    if (!found_listing && plat::GetLastError() == ERROR_INVALID_NAME) {
      // The share client refused the folder's listing over one of its names: the folder, and
      // what is below it, is a failed step of its own; the rest of the tree goes on.
      return FileFailed("DIR", S, IDS_CANNOT_FIND, S);
    }
    if (found_listing) {
      do {
        if (StopCheck()) return FALSE;
        const std::string sourceFile = S + found.name;
        destinationFile = D + found.name;
        if (found.attributes & fs::FILE_ATTRIBUTE_DIRECTORY) {
          if (!caseFolder.empty()) continue;  // nothing is made for a folder that is not sent
          if (!destinationMade && !MakeDestinationFolder(destination)) return FALSE;
          destinationMade = true;
        } else if (fs::IsCopyTemporaryName(found.name)) {
          // What an interrupted copy left is no data.
          RecordInOrder([this, sourceFile] {
            LogEvent(LOG_NOTICE, "TEMPFILE", sourceFile, plat::LoadString(IDS_TEMPORARY_NOT_DATA));
          });
        } else if (!caseFolder.empty()) {
          if (!CaseCollision(sourceFile, destinationFile, caseFolder)) return FALSE;
        } else {
          if (!listing) {
            listing = ListDestination(destination);
            RemoveTemporaries(*listing);
          }
          const auto first = handled.emplace(plat::cp932::ToUpper(found.name), found.name);
          if (!first.second) {
            if (!CaseCollision(sourceFile, destinationFile, first.first->second)) return FALSE;
            continue;
          }
          if (!HandleFile(sourceFile, destinationFile, destination, destinationMade, found, flags, *listing))
            return FALSE;
        }
      } while (found_listing->Next(found));
    }
    if (m_pRun->WalkEnds() || !ReportRefused(refused, S, D, false)) return FALSE;

    if (bSubdirectories) {
      refused.clear();
      auto subfolders = fs::FindFirst(S + "*.*", found, &refused);
      if (!subfolders && refused.empty()) {
        FailStep("DIR", S, IDS_CANNOT_FIND, S);
        return FALSE;
      }
      if (!ReportRefused(refused, S, D, true)) return FALSE;
      if (!subfolders) return TRUE;
      // The subfolders sent from here, upper-case: on the share a second name that differs only
      // in case is the same folder, and its files are not sent into the first one's.
      std::unordered_map<std::string, std::string> sentFolders;
      const bool send = IsSending();
      do {
        if (StopCheck()) return FALSE;
        // This folder, as its "." entry names it, is not walked again below itself.
        if (found.name == "." && found.fileId != 0) m_pRun->Visit(found.fileId);
        if (!(found.attributes & fs::FILE_ATTRIBUTE_DIRECTORY) || found.name.empty() || found.name[0] == '.') continue;
        destinationFile = D + found.name;
        // A folder this walk has been in already (a link back up the tree) is not walked again.
        if (found.fileId != 0 && !m_pRun->Visit(found.fileId)) {
          RecordInOrder([this, looped = S + found.name] {
            LogEvent(LOG_NOTICE, "LOOP", looped, plat::LoadString(IDS_FOLDER_VISITED));
          });
          continue;
        }
        // Below a folder that is not sent, nothing is; else a second name of a sent folder is not.
        std::string belowCaseFolder = caseFolder;
        if (send && belowCaseFolder.empty()) {
          const auto first = sentFolders.emplace(plat::cp932::ToUpper(found.name), found.name);
          if (!first.second) belowCaseFolder = first.first->second;
        }
        if (!WalkFolder(S + found.name, D + found.name, bSubdirectories, pattern, flags, belowCaseFolder))
          return FALSE;
      } while (subfolders->Next(found));
    }
  } catch (const std::exception& e) {
    FailOnException(e.what(), S);
    return FALSE;
  } catch (...) {
    FailOnException("unknown exception", S);
    return FALSE;
  }
  return TRUE;
}

bool CServerItem::ReportRefused(const std::vector<fs::RefusedName>& refused, const std::string& S,
                                const std::string& D, bool folders) {
  for (const fs::RefusedName& r : refused) {
    if (((r.data.attributes & fs::FILE_ATTRIBUTE_DIRECTORY) != 0) != folders) continue;
    plat::SetLastError(r.reason);
    if (!FileFailed("COPY", S + r.data.name, IDS_CANNOT_COPY, D + r.data.name)) return false;
  }
  return true;
}

CServerItem::DestinationListing CServerItem::ListDestination(const std::string& destinationFolder) {
  DestinationListing out;
  const std::string key = CServerTransferRun::FolderKey(destinationFolder);
  // A folder that copies of this run are going into is listed once they have ended: the listing
  // shows them (later entries' rules see them), and no copy's temporary file is taken for a
  // leftover.
  if (m_pRun->HasCopiesInto(key)) SettleCopies();
  // A folder this run has just made is empty, and so is a new one in a folder it made.
  if (m_pRun->TakeFresh(key) ||
      (!m_pRun->IsKnown(key) && m_pRun->IsMade(CServerTransferRun::ParentKey(destinationFolder)))) {
    out.known = true;
    return out;
  }
  fs::FindData d;
  auto listing = fs::FindFirst(WithSeparator(destinationFolder) + "*", d);
  if (!listing) {
    // A missing or empty folder holds no file; any other failure leaves each file to be
    // looked up alone.
    const DWORD error = plat::GetLastError();
    out.known = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return out;
  }
  out.known = true;
  m_pRun->MarkKnown(key);
  const std::string folder = WithSeparator(destinationFolder);
  const std::uint64_t now = fs::FileTimeNow();
  do {
    if (d.name == "." || d.name == "..") continue;
    if (!(d.attributes & fs::FILE_ATTRIBUTE_DIRECTORY) && fs::IsCopyTemporaryName(d.name)) {
      // Another row of this run, or another console's run, may be writing one or replacing a file
      // by it: only leftovers go.
      if (fs::IsAbandonedCopyTemporary(d, now)) out.temporaries.push_back(folder + d.name);
    } else {
      if (d.attributes & fs::FILE_ATTRIBUTE_DIRECTORY) m_pRun->MarkKnown(CServerTransferRun::FolderKey(folder + d.name));
      out.files.emplace(plat::cp932::ToUpper(d.name), d);
    }
  } while (listing->Next(d));
  return out;
}

void CServerItem::RemoveTemporaries(const DestinationListing& listing) {
  // One that another copy still writes stays: the server refuses to remove an open file.
  const LastErrorKeeper keep;
  for (const std::string& path : listing.temporaries) fs::DeleteFile(path);
}

bool CServerItem::CaseCollision(const std::string& source, const std::string& destination,
                                const std::string& firstName) {
  RecordInOrder([this, source, destination, firstName] {
    const std::string detail = Format1(IDS_CASE_COLLISION, firstName);
    FileFailed("COPY", source, IDS_CANNOT_COPY, destination, detail);
  });
  return !m_pRun->WalkEnds();
}

bool CServerItem::HandleFile(const std::string& sourceFile, const std::string& listedDestinationFile,
                             const std::string& destinationFolder, bool& destinationMade,
                             const fs::FindData& sourceData, int flags, const DestinationListing& listing) {
  std::string destinationFile = listedDestinationFile;
  fs::FindData target;
  bool targetExists = false;
  fs::DestinationState state = fs::DestinationState::kUnknown;
  DWORD listedAttributes = 0;
  // The destination's file as the folder's listing names it (a spelling of the name in any case).
  const fs::FindData* listed = nullptr;
  if (listing.known) {
    const auto it = listing.files.find(plat::cp932::ToUpper(sourceData.name));
    if (it != listing.files.end()) listed = &it->second;
  }
  if (copy_rules::NeedsDestinationLookup(flags)) {
    if (listing.known) {
      targetExists = listed != nullptr;
      if (targetExists) {
        target = *listed;
        // A name that differs only in case is the same file, and keeps its spelling.
        destinationFile = WithSeparator(destinationFolder) + target.name;
      }
      state = targetExists ? fs::DestinationState::kPresent : fs::DestinationState::kMissing;
    } else {
      targetExists = fs::GetFileInfo(destinationFile, target);
    }
  } else if (listing.known) {
    // The rules need no lookup, but the copy need not ask what the listing told; a name listed
    // in another spelling is left to the copy, which keeps that spelling.
    if (listed == nullptr) {
      state = fs::DestinationState::kMissing;
    } else if (listed->name == sourceData.name) {
      state = fs::DestinationState::kPresent;
      listedAttributes = listed->attributes;
    }
  }
  const copy_rules::FileDecision decision =
      copy_rules::DecideFile(flags, sourceData, targetExists ? &target : nullptr);
  fs::FindData sourceNamed = sourceData;
  sourceNamed.name = sourceFile;
  target.name = destinationFile;
  const bool skip = decision.action == copy_rules::FileDecision::kSkip;
  RecordInOrder([this, comparisons = decision.comparisons, sourceNamed, target, skip, sourceFile] {
    for (const char* event : comparisons) LogComparison(LOG_INFO, event, sourceNamed, target);
    if (!skip) return;
    LogEvent(LOG_INFO, "SKIPPED", sourceFile, std::string());
    NotifySkipped(++m_nSkipped);
  });
  if (skip) return true;
  DWORD attributes = targetExists ? target.attributes : listedAttributes;
  if (decision.clearAttributes) {
    if (fs::SetFileAttributes(destinationFile, fs::FILE_ATTRIBUTE_NORMAL)) {
      // After the lines of the copies before it.
      RecordInOrder([this, destinationFile] { LogEvent(LOG_INFO, "CHANGED", destinationFile, std::string()); });
      attributes = fs::FILE_ATTRIBUTE_NORMAL;
    } else {
      return FileFailed("CHANGE", destinationFile, IDS_CANNOT_CHANGE_ATTRIBUTES, destinationFile);
    }
  }
  if (!destinationMade && !MakeDestinationFolder(destinationFolder)) return false;
  destinationMade = true;
  return SubmitCopy(sourceFile, destinationFile, sourceData, state, attributes);
}

bool CServerItem::SubmitCopy(const std::string& source, const std::string& destination, const fs::FindData& sourceData,
                             fs::DestinationState state, DWORD destinationAttributes) {
  if (m_pRun->WalkEnds()) return false;
  m_pRun->SubmitCopy(source, destination, state, destinationAttributes,
                     [this, source, destination, sourceData](const fs::CopyQueue::Outcome& outcome) {
                       if (!RecordCopy(source, destination, sourceData, outcome)) m_pRun->EndWalk();
                     });
  return !m_pRun->WalkEnds();
}

bool CServerItem::RecordCopy(const std::string& source, const std::string& destination, const fs::FindData& sourceData,
                             const fs::CopyQueue::Outcome& outcome) {
  if (!outcome.ok && outcome.error == ERROR_CANCELLED) {
    // A copy that a stop kept from starting is not reported (the stop is); one that it cut
    // off is a failed copy.
    if (!outcome.started) return true;
    plat::SetLastError(ERROR_CANCELLED);
    const std::string detail = LastErrorText();
    NotifyDetail(detail);
    LogEvent(LOG_ERROR, "COPY", source, detail);
    NotifySituation(Format1(IDS_CANNOT_COPY, destination));
    NotifyFailed(++m_nFailed);
    return true;
  }
  if (!outcome.ok) {
    plat::SetLastError(outcome.error);
    return FileFailed("COPY", source, IDS_CANNOT_COPY, destination);
  }
  DescrambleIfCatalog(destination);
  ++m_nCopied;
  m_nBytes += static_cast<std::int64_t>(sourceData.size);
  // The wall time of the job's copying: copies that ran at once count once.
  m_nMilliseconds = std::max(m_nMilliseconds, outcome.busyMilliseconds);
  NotifyTotals(m_nBytes, m_nMilliseconds, m_nCopied);
  LogEvent(LOG_INFO, "COPIED", source, std::string());
  return true;
}

void CServerItem::RecordInOrder(std::function<void()> record) {
  if (m_pRun)
    m_pRun->RecordInOrder(std::move(record));
  else
    record();
}

bool CServerItem::SettleCopies() {
  if (!m_pRun) return true;
  m_pRun->Settle();
  return !m_pRun->WalkEnds();
}

bool CServerItem::StopCheck() {
  if (m_bCancel) SettleCopies();
  return StopRequested() || (m_pRun && m_pRun->WalkEnds());
}

void CServerItem::DescrambleIfCatalog(const std::string& destinationFile) {
  const CEngineContext context = m_pOwnerView ? m_pOwnerView->GetEngineContext() : CEngineContext{};
  if (!context.pfnTranslate || IsSending() || !received_catalog::IsCatalogName(destinationFile)) return;
  const received_catalog::Translator translator{context.pfnTranslate, context.programKey.data()};
  LastErrorKeeper keep;
  // The file stays as received; the log says why it could not be descrambled.
  const received_catalog::Outcome outcome = received_catalog::DescrambleReceived(translator, destinationFile);
  if (outcome == received_catalog::Outcome::kNoTempFile || outcome == received_catalog::Outcome::kFailed)
    LogEvent(LOG_ERROR, "DESCRAMBLE", destinationFile, LastErrorText());
}

// ---- Dialog 1019 ----

std::optional<CServerItem::Refusal> CServerItem::CheckFields(const std::string& name, const std::string& share,
                                                             const std::string& account, const std::string& password,
                                                             const std::string& confirm) const {
  if (name.empty()) return Refusal{IDS_NO_SERVER_NAME, IDC_ITEM_NAME, plat::LoadString(IDS_NO_SERVER_NAME)};
  // The server list is a tab-separated file: these characters would break its lines, and a
  // name starting with '#' would be skipped when the file is read again.
  const auto breaksLine = [](const std::string& s) { return s.find_first_of("\t\r\n") != std::string::npos; };
  if (breaksLine(name)) return Refusal{IDS_BAD_CHARACTERS, IDC_ITEM_NAME, plat::LoadString(IDS_BAD_CHARACTERS)};
  if (name[0] == '#') return Refusal{IDS_HASH_SERVER_NAME, IDC_ITEM_NAME, plat::LoadString(IDS_HASH_SERVER_NAME)};
  CConfig* page = GetOwnerPage();
  if (page && page->ItemNameExists(name, this))
    return Refusal{IDS_ALREADY_SET, IDC_ITEM_NAME, Format1(IDS_ALREADY_SET, name)};
  if (share.empty()) return Refusal{IDS_NO_SHARE, IDC_ITEM_VALUE, plat::LoadString(IDS_NO_SHARE)};
  if (breaksLine(share)) return Refusal{IDS_BAD_CHARACTERS, IDC_ITEM_VALUE, plat::LoadString(IDS_BAD_CHARACTERS)};
  if (breaksLine(account)) return Refusal{IDS_BAD_CHARACTERS, IDC_SERVER_ACCOUNT, plat::LoadString(IDS_BAD_CHARACTERS)};
  if (password != confirm)
    return Refusal{IDS_PASSWORD_MISMATCH, IDC_SERVER_PASSWORD, plat::LoadString(IDS_PASSWORD_MISMATCH)};
  return std::nullopt;
}

BOOL CServerItem::ValidateAndStore(const std::string& name, const std::string& share, const std::string& account,
                                   const std::string& password, const std::string& confirm) {
  if (auto refusal = CheckFields(name, share, account, password, confirm))
    return FailField(refusal->controlId, refusal->text, plat::LoadString(IDS_SERVER_SETTINGS));
  SetName(name);
  SetValue(share);
  m_strAccount = account;
  m_strPassword = password;
  m_strPasswordConfirm = confirm;
  return TRUE;
}

int CServerItem::EditModal(CConfig* pOwner) {
  SetOwnerPage(pOwner);
  m_pPageLog->SetServerName(GetName());
  return Context().Windows().RunSheet(*this);
}

int CServerItem::EditWithNameLocked() {
  m_bNameLocked = true;
  const int result = DoModal();
  m_bNameLocked = false;
  return result;
}

std::string CServerItem::GetDialogCaption() const {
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
  f.Enable(IDC_ITEM_NAME, !running && !m_bNameLocked);
  for (int id : {IDC_ITEM_VALUE, IDC_SERVER_ACCOUNT, IDC_SERVER_PASSWORD, IDC_SERVER_PASSWORD_CONFIRM}) f.Enable(id, !running);
  return TRUE;
}

BOOL CServerItem::DoDataExchange(BOOL bSaveAndValidate) {
  if (!bSaveAndValidate) return OnInitDialog();
  const std::string caption = plat::LoadString(IDS_SERVER_SETTINGS);
  std::string name, share, account, password, confirm;
  if (!ReadField(IDC_ITEM_NAME, name, caption) || !ReadField(IDC_ITEM_VALUE, share, caption) ||
      !ReadField(IDC_SERVER_ACCOUNT, account, caption) || !ReadField(IDC_SERVER_PASSWORD, password, caption) ||
      !ReadField(IDC_SERVER_PASSWORD_CONFIRM, confirm, caption))
    return FALSE;
  return ValidateAndStore(name, share, account, password, confirm);
}
