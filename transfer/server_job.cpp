#include "transfer/server_job.h"

#include <algorithm>
#include <cstdlib>

#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/path_text.h"
#include "platform/share_connections.h"
#include "platform/share_path.h"
#include "platform/string_table.h"
#include "platform/system_helpers.h"
#include "profiles/config_dest.h"
#include "profiles/transfer_file_item.h"
#include "resources/resource_ids.h"
#include "transfer/copy_rules.h"
#include "transfer/page_log.h"
#include "transfer/received_catalog.h"
#include "transfer/server_info_query.h"
#include "transfer/server_item.h"
#include "transfer/transfer_observer.h"

namespace fs = plat::fs;
using State = CTransferOutcome::State;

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

// The order of a folder's listing: by name ignoring case, names that differ only in case in
// byte order.
bool ListedBefore(const std::string& a, const std::string& b) {
  const int c = plat::cp932::CompareNoCase(a, b);
  return c != 0 ? c < 0 : a < b;
}

std::int64_t ParseBytes(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Keeps the thread's last error across calls that may change it.
class LastErrorKeeper {
 public:
  LastErrorKeeper() : m_error(plat::GetLastError()) {}
  ~LastErrorKeeper() { plat::SetLastError(m_error); }

 private:
  DWORD m_error;
};

}  // namespace

CServerJob::CServerJob(CServerItem& server, CConfigDest& profile, ITransferObserver* observer, int row,
                       std::atomic<int>& cancel, QueueMaker makeQueue)
    : m_server(server),
      m_profile(profile),
      m_log(*server.GetLogPage()),
      m_pObserver(observer),
      m_nRow(row),
      m_cancel(cancel),
      m_run(std::move(makeQueue)) {}

CServerJob::~CServerJob() = default;

// ---- State ----

bool CServerJob::IsFinal() const {
  return m_outcome.state == State::kError || m_outcome.state == State::kConnectError ||
         m_outcome.state == State::kCancelled;
}

void CServerJob::SetState(State state) {
  if (IsFinal()) return;
  // A failure recorded once a stop has come (a copy in flight that the server refused before
  // the stop reached it) leaves the row stopped.
  if (state == State::kError && m_cancel.load()) {
    HonourStop();
    return;
  }
  m_outcome.state = state;
  if (CanNotify()) m_pObserver->OnServerStatusId(m_nRow, CTransferOutcome::StatusIdOf(state));
}

bool CServerJob::StopRequested() {
  if (!m_cancel.load()) return false;
  HonourStop();
  return true;
}

// The stop stays set until the run's end: the share calls still to come (a stopped copy's
// temporary file removed, the walk's last requests) stay bounded by it.
void CServerJob::HonourStop() {
  m_run.EndWalk();
  if (m_bStopHonoured) return;
  m_bStopHonoured = true;
  SetState(State::kCancelled);
  LogEvent(LOG_NOTICE, "CANCELLED", std::string(), std::string());
}

// ---- Lines and row updates (worker thread, the server's lock held) ----

void CServerJob::NotifySituation(const std::string& text) {
  if (CanNotify()) m_pObserver->OnServerSituation(m_nRow, text);
}
void CServerJob::NotifyDetail(const std::string& text) {
  if (CanNotify()) m_pObserver->OnServerDetail(m_nRow, text);
}
void CServerJob::NotifyFolders(const std::string& source, const std::string& destination) {
  if (CanNotify()) m_pObserver->OnServerFolders(m_nRow, source, destination);
}
void CServerJob::NotifyTotals() {
  if (CanNotify()) m_pObserver->OnServerTotals(m_nRow, m_outcome.bytes, m_outcome.milliseconds, m_outcome.copied);
}
void CServerJob::NotifyFailed() {
  if (CanNotify()) m_pObserver->OnServerFailed(m_nRow, m_outcome.failed);
}
void CServerJob::NotifySkipped() {
  if (CanNotify()) m_pObserver->OnServerSkipped(m_nRow, m_outcome.skipped);
}

void CServerJob::CountFailed(const std::string& path) {
  ++m_outcome.failed;
  if (m_outcome.failedFiles.size() < CTransferOutcome::kFailedFilesKept) m_outcome.failedFiles.push_back(path);
  NotifyFailed();
}

bool CServerJob::ProfileLogs(int level) const {
  switch (level) {
    case LOG_INFO: return m_profile.GetLogInfo();
    case LOG_NOTICE: return m_profile.GetLogNotice();
    case LOG_ERROR: return m_profile.GetLogError();
    case LOG_REPORT: return m_profile.GetLogReport();
  }
  return false;
}

void CServerJob::LogEvent(int level, const std::string& event, const std::string& subject, const std::string& detail) {
  if (ProfileLogs(level)) m_log.AddLine(level, event, subject, detail);
}

void CServerJob::LogComparison(int level, const std::string& event, const fs::FindData& source,
                               const fs::FindData& target) {
  if (!ProfileLogs(level)) return;
  auto line = [](const char* head, const fs::FindData& d) {
    return plat::StringPrintf("%sSIZE=[%llu],LowDT=[%lu],HighDT=[%lu]", head, static_cast<unsigned long long>(d.size),
                              static_cast<unsigned long>(d.lastWriteTime & 0xFFFFFFFFu),
                              static_cast<unsigned long>(d.lastWriteTime >> 32));
  };
  m_log.AddLine(level, event, FileNameOf(source.name), line("BASE----", source));
  m_log.AddLine(level, event, FileNameOf(target.name), line("TARGET--", target));
}

// ---- The job ----

void CServerJob::FailStep(const char* event, const std::string& subject, UINT situationId, const std::string& path) {
  // A step that a stop cut off is the stop, logged as such, not a failed step.
  if (plat::GetLastError() == ERROR_CANCELLED && m_cancel) {
    RecordInOrder([this] { StopRequested(); });
    return;
  }
  const std::string detail = LastErrorText();
  // After what the copies handed over before it report.
  RecordInOrder([this, event, subject, situationId, path, detail] {
    NotifyDetail(detail);
    LogEvent(LOG_ERROR, event, subject, detail);
    SetState(State::kError);
    NotifySituation(Format1(situationId, path));
    m_run.EndWalk();
  });
}

// The job met an exception: the server's log says what it was and where, and the row ends as an
// error.
void CServerJob::FailOnException(const std::string& what, const std::string& where) {
  const std::string detail = plat::FormatMessage(plat::LoadString(IDS_JOB_EXCEPTION), {what});
  NotifyDetail(detail);
  LogEvent(LOG_ERROR, "EXCEPTION", m_server.GetName() + " " + where, detail);
  SetState(State::kError);
}

BOOL CServerJob::Run() {
  // A stop request ends a share call that is waiting on the server at once.
  const fs::InterruptScope interrupt(&m_cancel);
  LogEvent(LOG_NOTICE, "STARTED", m_server.GetName(), std::string());

  TransferAll();
  // A walk that a stop cut short between its checks still says it was stopped.
  if (m_outcome.state != State::kDone) StopRequested();

  // The log off and the log's save are still made after a stop, but bounded by it: a share that
  // does not answer ends them kWorkAfterStop after the stop.
  const fs::InterruptScope afterStop(fs::InterruptScope::AfterStop{fs::InterruptScope::kWorkAfterStop});
  m_server.Disconnect();
  LogEvent(LOG_NOTICE, "TERMINATE", m_server.GetName(), std::string());

  auto report = [this](UINT titleId, std::int64_t value) {
    LogEvent(LOG_REPORT, "REPORT", plat::LoadString(titleId), std::to_string(value));
  };
  if (m_pPageDisk) {
    report(IDS_FREE_SPACE, ParseBytes(m_pPageDisk->GetFree()));
    report(IDS_TOTAL_SPACE, ParseBytes(m_pPageDisk->GetTotal()));
  }
  report(IDS_SUCCEEDED, m_outcome.copied);
  report(IDS_SKIPPED, m_outcome.skipped);
  report(IDS_FAILED, m_outcome.failed);
  report(IDS_SIZE, m_outcome.bytes);
  report(IDS_ELAPSED_SECONDS, m_outcome.milliseconds / 1000);

  // The row's end is taken before its log is saved: a slow log folder is not the server's time.
  if (CanNotify()) m_pObserver->OnServerEnded(m_nRow);
  if (m_profile.GetLogAutoSave()) SaveLogAfterRun();
  // A stop request that came after the last stop check must not reach the next run.
  m_cancel = 0;
  return m_outcome.state == State::kDone ? TRUE : FALSE;
}

std::unique_ptr<plat::shares::ConnectionForWrite> CServerJob::LogFolderConnection(const std::string& path) const {
  // The folder's server is logged on to with the account of a server of the list on it (this
  // job's own first), else with a connection it already has.
  std::optional<std::string> password, account;
  if (plat::smb::SameServer(path, m_server.GetShare())) {
    if (!m_server.GetPassword().empty()) password = m_server.GetPassword();
    if (!m_server.GetAccount().empty()) account = m_server.GetAccount();
  } else {
    CServerItem::CredentialsForShareOf(m_server.GetOwnerPage(), path, password, account);
  }
  return std::make_unique<plat::shares::ConnectionForWrite>(path, password, account);
}

std::shared_ptr<CLogFolder> CServerJob::RunLogFolder() const {
  // The run's folder, shared with the other jobs of the run; a job without one has its own.
  const CEngineContext context = m_pObserver ? m_pObserver->GetEngineContext() : CEngineContext{};
  if (context.logFolder && context.logFolder->Path() == m_log.GetLogFolder()) return context.logFolder;
  return std::make_shared<CLogFolder>(m_log.GetLogFolder());
}

void CServerJob::SaveLogAfterRun() {
  if (m_log.GetLogFolder().empty()) return;
  std::string text;
  const auto connect = [this](const std::string& path) { return LogFolderConnection(path); };
  if (m_log.SaveAfterJob(*RunLogFolder(), m_logAtStart, connect, text)) return;
  NotifyDetail(text);
  if (CanNotify()) m_pObserver->OnServerLogFailed(m_nRow, text);
}

bool CServerJob::QueryShareInformation() {
  const std::string share = m_server.GetShare();
  CShareInfoSnapshot& published = m_server.ShareInfo();
  m_pPageVolume = std::make_unique<CPageVolume>();
  if (!m_pPageVolume->Query(share)) m_pPageVolume.reset();
  published.Publish(m_pPageVolume.get(), m_pPageDisk.get());
  if (StopRequested()) return false;
  m_pPageDisk = std::make_unique<CPageDisk>();
  if (m_pPageDisk->Query(share)) {
    if (CanNotify()) m_pObserver->OnServerDiskSpace(m_nRow, m_pPageDisk->GetFreeShort(), m_pPageDisk->GetTotalShort());
  } else {
    m_pPageDisk.reset();
  }
  published.Publish(m_pPageVolume.get(), m_pPageDisk.get());
  return true;
}

BOOL CServerJob::TransferAll() {
  m_log.SetLogFolder(m_profile.GetLogDirectory());
  m_log.SetServerName(m_server.GetName());
  if (m_profile.GetLogAutoSave()) {
    // What this job's log may replace at its end: the file as it is now.
    const auto connect = [this](const std::string& path) { return LogFolderConnection(path); };
    m_logAtStart = m_log.AutoFileAtJobStart(*RunLogFolder(), connect);
  }
  if (StopRequested()) return FALSE;

  SetState(State::kConnecting);
  const std::string share = m_server.GetShare();
  if (!m_server.Connect()) {
    // A stop that ended the logon is honoured as a stop.
    if (plat::GetLastError() == ERROR_CANCELLED && StopRequested()) return FALSE;
    const std::string detail = LastErrorText();
    NotifyDetail(detail);
    LogEvent(LOG_ERROR, "CONNECT", share, detail);
    NotifySituation(Format1(IDS_CANNOT_CONNECT, share));
    SetState(State::kConnectError);
    return FALSE;
  }
  LogEvent(LOG_INFO, "CONNECTED", share, std::string());

  if (StopRequested() || !QueryShareInformation()) return FALSE;

  // The job's copies run on several connections of the server; every one of them is recorded
  // before the job goes on past its entries.
  struct CopiesEnd {
    CServerJob* self;
    ~CopiesEnd() { self->SettleCopies(); }
  } copiesEnd{this};

  SetState(State::kConnected);
  NotifyFailed();
  NotifySkipped();
  NotifyTotals();

  BOOL result = TRUE;
  try {
    const bool send = IsSending();
    for (int i = 0; i < m_profile.GetItemCount(); ++i) {
      if (StopCheck()) {
        result = FALSE;
        break;
      }
      auto* entry = static_cast<CTransferFileItem*>(m_profile.GetItemAt(i));
      const std::string sourceDir = entry->GetSourceDir();
      if (!send && (!copy_rules::IsSafeFolderName(m_server.GetName()) || !copy_rules::StaysInside(sourceDir))) {
        // Received files would land outside the target folder.
        const std::string target = entry->GetTargetDir();
        plat::SetLastError(ERROR_BAD_PATHNAME);
        FailStep("MKDIR", target, IDS_CANNOT_MAKE, target);
        result = FALSE;
        break;
      }
      const copy_rules::EntryFolders folders =
          copy_rules::BuildEntryFolders(send, share, m_server.GetName(), sourceDir, entry->GetTargetDir());
      m_run.BeginEntry();
      result = CopyDirectory(folders.source, folders.destination, entry->GetSubdirectories(),
                             entry->GetFilePattern(), entry->GetFlags());
      if (!result) break;
    }
    // The row's end: the only wait for the copies in flight; a stop that came meanwhile is
    // honoured.
    if (!SettleCopies() || StopRequested()) result = FALSE;
  } catch (const std::exception& e) {
    FailOnException(e.what(), share);
    return FALSE;
  } catch (...) {
    FailOnException("unknown exception", share);
    return FALSE;
  }
  NotifyFolders(std::string(), std::string());
  if (result) SetState(State::kDone);
  return result;
}

bool CServerJob::IsSending() const { return m_profile.GetDirection() == 1; }

bool CServerJob::FileFailed(const char* event, const std::string& subject, UINT situationId,
                            const std::string& path) {
  return FileFailed(event, subject, situationId, path, LastErrorText());
}

bool CServerJob::FileFailed(const char* event, const std::string& subject, UINT situationId, const std::string& path,
                            const std::string& detail) {
  const bool goOn = m_profile.ContinueOnError();
  RecordInOrder([this, event, subject, situationId, path, detail, goOn] {
    NotifyDetail(detail);
    LogEvent(LOG_ERROR, event, subject, detail);
    NotifySituation(Format1(situationId, path));
    CountFailed(subject);
    if (!goOn) {
      SetState(State::kError);
      m_run.EndWalk();
    }
  });
  return goOn && !m_run.WalkEnds();
}

bool CServerJob::MakeDestinationFolder(const std::string& folder) {
  const std::string key = CServerTransferRun::FolderKey(folder);
  if (m_run.IsKnown(key)) return true;
  // Most often the parent is there: one request makes the folder; else the tree is walked.
  if (fs::CreateDirectory(folder)) {
    m_run.MarkMade(key);
  } else if (!CreateDirectoryTree(folder)) {
    FailStep("MKDIR", folder, IDS_CANNOT_MAKE, folder);
    return false;
  }
  m_run.MarkKnown(key);
  return true;
}

BOOL CServerJob::CopyDirectory(const std::string& source, const std::string& destination, BOOL bSubdirectories,
                                const std::string& pattern, int flags) {
  return WalkFolder(source, destination, bSubdirectories, pattern, flags, std::string());
}

BOOL CServerJob::WalkFolder(const std::string& source, const std::string& destination, BOOL bSubdirectories,
                             const std::string& pattern, int flags, const std::string& caseFolder) {
  // The walk does not wait for the copies of the folders before it: what it reports comes
  // after what they report.
  RecordInOrder([this] { SetState(State::kTransferring); });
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
    RefusedNames refusedFiles(std::move(refused), false);
    if (found_listing) {
      do {
        if (StopCheck() || !ReportRefused(refusedFiles, &found.name, S, D)) return FALSE;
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
    // With stop on errors the folder's last copy has ended before anything after it is
    // reported or listed.
    if (StopCheck() || !ReportRefused(refusedFiles, nullptr, S, D)) return FALSE;

    if (bSubdirectories) {
      refused.clear();
      auto subfolders = fs::FindFirst(S + "*.*", found, &refused);
      if (!subfolders && refused.empty()) {
        FailStep("DIR", S, IDS_CANNOT_FIND, S);
        return FALSE;
      }
      RefusedNames refusedFolders(std::move(refused), true);
      if (!subfolders) return ReportRefused(refusedFolders, nullptr, S, D) ? TRUE : FALSE;
      // The subfolders sent from here, upper-case: on the share a second name that differs only
      // in case is the same folder, and its files are not sent into the first one's.
      std::unordered_map<std::string, std::string> sentFolders;
      const bool send = IsSending();
      do {
        if (StopCheck() || !ReportRefused(refusedFolders, &found.name, S, D)) return FALSE;
        // This folder, as its "." entry names it, is not walked again below itself.
        if (found.name == "." && found.fileId != 0) m_run.Visit(found.fileId);
        if (!(found.attributes & fs::FILE_ATTRIBUTE_DIRECTORY) || found.name.empty() || found.name[0] == '.') continue;
        destinationFile = D + found.name;
        // A folder this walk has been in already (a link back up the tree) is not walked again.
        if (found.fileId != 0 && !m_run.Visit(found.fileId)) {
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
      if (StopCheck() || !ReportRefused(refusedFolders, nullptr, S, D)) return FALSE;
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

CServerJob::RefusedNames::RefusedNames(std::vector<fs::RefusedName> refused, bool folders) {
  for (fs::RefusedName& r : refused) {
    if (((r.data.attributes & fs::FILE_ATTRIBUTE_DIRECTORY) != 0) == folders) names.push_back(std::move(r));
  }
  std::sort(names.begin(), names.end(), [](const fs::RefusedName& a, const fs::RefusedName& b) {
    return ListedBefore(a.data.name, b.data.name);
  });
}

bool CServerJob::ReportRefused(RefusedNames& refused, const std::string* before, const std::string& S,
                                const std::string& D) {
  // "." and ".." come first in a listing, whatever names sort before them.
  if (before && (*before == "." || *before == "..")) return true;
  while (refused.next < refused.names.size()) {
    const fs::RefusedName& r = refused.names[refused.next];
    if (before && !ListedBefore(r.data.name, *before)) break;
    ++refused.next;
    plat::SetLastError(r.reason);
    if (!FileFailed("COPY", S + r.data.name, IDS_CANNOT_COPY, D + r.data.name)) return false;
  }
  return true;
}

CServerJob::DestinationListing CServerJob::ListDestination(const std::string& destinationFolder) {
  DestinationListing out;
  const std::string key = CServerTransferRun::FolderKey(destinationFolder);
  // A folder that copies of this run are going into is listed once they have ended: the listing
  // shows them (later entries' rules see them), and no copy's temporary file is taken for a
  // leftover.
  if (m_run.HasCopiesInto(key)) SettleCopies();
  // A folder this run has just made is empty, and so is a new one in a folder it made.
  if (m_run.TakeFresh(key) ||
      (!m_run.IsKnown(key) && m_run.IsMade(CServerTransferRun::ParentKey(destinationFolder)))) {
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
  m_run.MarkKnown(key);
  const std::string folder = WithSeparator(destinationFolder);
  const std::uint64_t now = fs::FileTimeNow();
  do {
    if (d.name == "." || d.name == "..") continue;
    if (!(d.attributes & fs::FILE_ATTRIBUTE_DIRECTORY) && fs::IsCopyTemporaryName(d.name)) {
      // Another row of this run, or another console's run, may be writing one or replacing a file
      // by it: only leftovers go.
      if (fs::IsAbandonedCopyTemporary(d, now)) out.temporaries.push_back(folder + d.name);
    } else {
      if (d.attributes & fs::FILE_ATTRIBUTE_DIRECTORY) m_run.MarkKnown(CServerTransferRun::FolderKey(folder + d.name));
      out.files.emplace(plat::cp932::ToUpper(d.name), d);
    }
  } while (listing->Next(d));
  return out;
}

void CServerJob::RemoveTemporaries(const DestinationListing& listing) {
  // One that another copy still writes stays: the server refuses to remove an open file.
  const LastErrorKeeper keep;
  for (const std::string& path : listing.temporaries) fs::DeleteFile(path);
}

bool CServerJob::CaseCollision(const std::string& source, const std::string& destination,
                                const std::string& firstName) {
  RecordInOrder([this, source, destination, firstName] {
    const std::string detail = Format1(IDS_CASE_COLLISION, firstName);
    FileFailed("COPY", source, IDS_CANNOT_COPY, destination, detail);
  });
  return !m_run.WalkEnds();
}

bool CServerJob::HandleFile(const std::string& sourceFile, const std::string& listedDestinationFile,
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
    ++m_outcome.skipped;
    NotifySkipped();
  });
  if (skip) return true;
  if (!m_run.WalkEnds()) m_run.ExpectCopy(sourceFile, destinationFile, sourceData.size);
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

bool CServerJob::SubmitCopy(const std::string& source, const std::string& destination, const fs::FindData& sourceData,
                            fs::DestinationState state, DWORD destinationAttributes) {
  if (m_run.WalkEnds()) return false;
  m_run.SubmitCopy(source, destination, state, destinationAttributes,
                   [this, source, destination, sourceData](const fs::CopyOutcome& outcome) {
                     RecordCopy(source, destination, sourceData, outcome);
                   });
  return !m_run.WalkEnds();
}

void CServerJob::RecordCopy(const std::string& source, const std::string& destination, const fs::FindData& sourceData,
                            const fs::CopyOutcome& outcome) {
  // The wall time of the job's copying, a failed or stopped copy's included: copies that ran at
  // once count once.
  if (outcome.busyMilliseconds > m_outcome.milliseconds) {
    m_outcome.milliseconds = outcome.busyMilliseconds;
    if (!outcome.ok) NotifyTotals();
  }
  if (!outcome.ok && outcome.error == ERROR_CANCELLED) {
    // A copy that a stop cut off or kept from starting is the stop (its temporary file is
    // removed, the destination as it was). One the job itself kept back once its walk ended
    // is nothing.
    if (outcome.started || !m_run.WalkEnds()) HonourStop();
    return;
  }
  if (!outcome.ok) {
    plat::SetLastError(outcome.error);
    FileFailed("COPY", source, IDS_CANNOT_COPY, destination);
    return;
  }
  DescrambleIfCatalog(destination);
  ++m_outcome.copied;
  m_outcome.bytes += static_cast<std::int64_t>(sourceData.size);
  NotifyTotals();
  LogEvent(LOG_INFO, "COPIED", source, std::string());
}

void CServerJob::RecordInOrder(std::function<void()> record) { m_run.RecordInOrder(std::move(record)); }

bool CServerJob::SettleCopies() {
  m_run.Settle();
  return !m_run.WalkEnds();
}

bool CServerJob::StopCheck() {
  // With stop on errors the walk goes on only once the copies before it have ended: nothing
  // after a failed file is copied, made or listed (one copy in flight, on one connection).
  if (m_cancel || !m_profile.ContinueOnError()) SettleCopies();
  return StopRequested() || m_run.WalkEnds();
}

void CServerJob::DescrambleIfCatalog(const std::string& destinationFile) {
  const CEngineContext context = m_pObserver ? m_pObserver->GetEngineContext() : CEngineContext{};
  if (!context.pfnTranslate || IsSending() || !received_catalog::IsCatalogName(destinationFile)) return;
  const received_catalog::Translator translator{context.pfnTranslate, context.programKey.data()};
  LastErrorKeeper keep;
  // The file stays as received; the log says why it could not be descrambled.
  const received_catalog::Outcome outcome = received_catalog::DescrambleReceived(translator, destinationFile);
  if (outcome == received_catalog::Outcome::kNoTempFile || outcome == received_catalog::Outcome::kFailed)
    LogEvent(LOG_ERROR, "DESCRAMBLE", destinationFile, LastErrorText());
}

