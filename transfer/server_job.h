#pragma once
// One run of a transfer profile against one server, on a pool worker: connect to its share,
// copy every entry of the profile to or from it, keep counters, log typed events, report
// progress to the row and end with its outcome. It owns every piece of a run's state (counts,
// state, what it read of the share, the server log's file as the run found it, the walk); the
// server (CServerItem) stays the row's record and its dialog model, and keeps what the job
// leaves: its outcome and what it read of the share.
//
// The state is set where its event happens; an error, a connection error and a stop are final:
// nothing recorded later changes them, and a failure recorded once a stop has come leaves the
// row stopped. With stop on errors the walk waits for each copy before it goes on, so nothing
// after a failed file (a name the listing refuses included) is copied, made or listed.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/win_types.h"
#include "transfer/server_transfer_run.h"
#include "transfer/transfer_outcome.h"

namespace plat::shares {
class ConnectionForWrite;
}
class CConfigDest;
class CLogFolder;
class CPageDisk;
class CPageLog;
class CPageVolume;
class CServerItem;
class CShareInfoSnapshot;
class ITransferObserver;

class CServerJob {
 public:
  using QueueMaker = CServerTransferRun::QueueMaker;
  // Log levels.
  enum : int { LOG_INFO = 0, LOG_NOTICE = 1, LOG_ERROR = 2, LOG_REPORT = 3 };

  // server: the row's record, whose share is connected and whose log page takes the lines;
  // cancel: its stop request (cleared at the job's end); observer may be null, row -1 reports
  // nothing; makeQueue: the queue of the job's copies (the server's agents when null).
  CServerJob(CServerItem& server, CConfigDest& profile, ITransferObserver* observer, int row, std::atomic<int>& cancel,
             QueueMaker makeQueue = nullptr);
  ~CServerJob();
  CServerJob(const CServerJob&) = delete;
  CServerJob& operator=(const CServerJob&) = delete;

  // The whole job; 1 when it ended done.
  BOOL Run();
  const CTransferOutcome& Outcome() const { return m_outcome; }

 private:
  bool IsFinal() const;
  // The job's state, and the row's status text with it; a final state stays.
  void SetState(CTransferOutcome::State state);
  // Honours a stop request: the state cancelled, a "CANCELLED" line; true when there was one.
  bool StopRequested();
  // The stop itself (a copy it cut off or kept from starting): once per job.
  void HonourStop();
  // A failed step that ends the job: detail and ERROR line with the last error's text, state
  // error and the situation text id formatted with path.
  void FailStep(const char* event, const std::string& subject, UINT situationId, const std::string& path);
  // A failed copy or attribute change: counted and reported; true when the profile continues
  // on errors, else the state error and false.
  bool FileFailed(const char* event, const std::string& subject, UINT situationId, const std::string& path);
  bool FileFailed(const char* event, const std::string& subject, UINT situationId, const std::string& path,
                  const std::string& detail);
  void FailOnException(const std::string& what, const std::string& where);

  BOOL TransferAll();
  BOOL CopyDirectory(const std::string& source, const std::string& destination, BOOL bSubdirectories,
                     const std::string& pattern, int flags);
  // Creates the destination folder tree; on failure reports "MKDIR" and returns false.
  bool MakeDestinationFolder(const std::string& folder);
  // The destination folder's files as one listing made at the start of a walk, keyed by the
  // upper-case name; known is false when the listing failed and each file is looked up alone.
  struct DestinationListing {
    bool known = false;
    std::unordered_map<std::string, plat::fs::FindData> files;
    std::vector<std::string> temporaries;  // paths of what interrupted copies left
  };
  DestinationListing ListDestination(const std::string& destinationFolder);
  // Removes what interrupted copies left in a destination folder.
  void RemoveTemporaries(const DestinationListing& listing);
  // A listed file whose name, or whose sent folder's name, differs only in case from one this
  // walk has handed over (firstName): a failed copy. False when the profile stops on errors.
  bool CaseCollision(const std::string& source, const std::string& destination, const std::string& firstName);
  // CopyDirectory's walk of one folder; caseFolder: the first name of a sent folder whose name
  // this folder, or one above it, repeats in another case (each file below is then a failed copy).
  BOOL WalkFolder(const std::string& source, const std::string& destination, BOOL bSubdirectories,
                  const std::string& pattern, int flags, const std::string& caseFolder);
  // The flag rules and the copy of one listed file; false ends the walk. The destination
  // folder is made unless destinationMade says this walk has made or found it already.
  bool HandleFile(const std::string& sourceFile, const std::string& destinationFile,
                  const std::string& destinationFolder, bool& destinationMade,
                  const plat::fs::FindData& sourceData, int flags, const DestinationListing& listing);
  // Hands a copy to the share's connections; its outcome is recorded in listing order. False
  // when a recorded failure ends the walk.
  bool SubmitCopy(const std::string& source, const std::string& destination, const plat::fs::FindData& sourceData,
                  plat::fs::DestinationState state, DWORD destinationAttributes);
  // The counters, log lines and row updates of one finished copy.
  void RecordCopy(const std::string& source, const std::string& destination, const plat::fs::FindData& sourceData,
                  const plat::fs::CopyOutcome& outcome);
  // Runs record now, or after the copies handed over before it have been recorded.
  void RecordInOrder(std::function<void()> record);
  // Waits for the copies in flight (a stop request ends them at once) and records them; false
  // when a recorded failure or stop ends the walk. Only the row's end (and a stop) waits so:
  // the walk goes on to the next folders while a folder's copies are in flight.
  bool SettleCopies();
  // A listing's names that cannot be copied (not representable, unsafe, a link that leads
  // nowhere), its files or its folders, in the listing's order; next: the first not yet reported.
  struct RefusedNames {
    RefusedNames(std::vector<plat::fs::RefusedName> refused, bool folders);
    std::vector<plat::fs::RefusedName> names;
    std::size_t next = 0;
  };
  // Each refused name that the listing puts before the name before (every one left when null) is
  // a failed copy, reported at its place in the walk; false when the profile stops on errors.
  bool ReportRefused(RefusedNames& refused, const std::string* before, const std::string& S, const std::string& D);
  // The stop check of a walk: copies in flight are settled first; true also when a recorded
  // failure ends the walk.
  bool StopCheck();
  // The log saved into the profile's log folder after the job, over a connection made for the
  // write when the folder is on a share; a log that cannot be saved is reported. When another
  // run has written "<server>.log" since this job started, the log goes to the first free
  // "<server>_2.log", "<server>_3.log"... instead, as the run log does.
  void SaveLogAfterRun();
  // The run's log folder (from the run's context), or one of the job's own.
  std::shared_ptr<CLogFolder> RunLogFolder() const;
  std::unique_ptr<plat::shares::ConnectionForWrite> LogFolderConnection(const std::string& path) const;
  // The received-catalog step after a copy.
  void DescrambleIfCatalog(const std::string& destinationFile);
  // Reads the volume and disk information of the share after connecting; false when a stop
  // request was honoured between the two.
  bool QueryShareInformation();
  bool IsSending() const;

  // ---- Lines and row updates ----
  bool ProfileLogs(int level) const;
  void LogEvent(int level, const std::string& event, const std::string& subject, const std::string& detail);
  void LogComparison(int level, const std::string& event, const plat::fs::FindData& source,
                     const plat::fs::FindData& target);
  bool CanNotify() const { return m_pObserver && m_nRow != -1; }
  void NotifyDetail(const std::string& text);
  void NotifySituation(const std::string& text);
  void NotifyFolders(const std::string& source, const std::string& destination);
  void NotifyTotals();
  void NotifyFailed();
  void NotifySkipped();
  // A file that failed: counted, and named in the outcome.
  void CountFailed(const std::string& path);

  CServerItem& m_server;
  CConfigDest& m_profile;
  CPageLog& m_log;
  ITransferObserver* const m_pObserver;
  const int m_nRow;
  std::atomic<int>& m_cancel;
  CTransferOutcome m_outcome;
  bool m_bStopHonoured = false;
  // The job's own query pages; never shown in a sheet (the server keeps what they read).
  std::unique_ptr<CPageDisk> m_pPageDisk;
  std::unique_ptr<CPageVolume> m_pPageVolume;
  CServerTransferRun m_run;
  // The server's log file as the job found it at its start (automatic save only).
  std::optional<plat::fs::FindData> m_logAtStart;
};
