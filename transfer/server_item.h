#pragma once
// One target file server of the server list and, at the same time, the job that carries a
// transfer profile out against it: connect to its share, copy every entry of the profile to or
// from it, keep counters, log typed events, report progress to the view's row and its outcome
// to the pool. The state of a job's walk lives in a CServerTransferRun made for the job. Like
// every profile entry it is also its own edit dialog (1019), built on demand.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "profiles/item_dlg.h"
#include "resources/resource_ids.h"
#include "transfer/server_info_query.h"
#include "transfer/transfer_pool.h"

namespace plat::shares {
class ConnectionForWrite;
}
class CConfig;
class CConfigDest;
class CLogFolder;
class CPageLog;
class CServerTransferRun;
class ITransferObserver;

class CServerItem : public CItemDlg, public ITransferJob {
 public:
  enum : UINT { IDD = IDD_SERVER_ITEM };
  // Log levels.
  enum : int { LOG_INFO = 0, LOG_NOTICE = 1, LOG_ERROR = 2, LOG_REPORT = 3 };

  explicit CServerItem(CConfig* pParentPage = nullptr);
  // Disconnects when still connected.
  ~CServerItem() override;

  // The server's property sheet: the server page, the volume and disk pages of what the last
  // job read of the share (copies made for this sheet), and the log page. Returns its result.
  int EditModal(CConfig* pOwner) override;

  // ---- Operations of a server, in slot order. ----
  void SetRow(int row) override;
  // The dialog with the name field disabled.
  virtual int EditWithNameLocked();
  virtual BOOL IsOwnerRunning() const;
  virtual int IsCancelled() const;
  // True while a transfer profile is attached (a job runs).
  virtual BOOL IsRunning() const;
  virtual std::string GetPasswordConfirm() const;
  virtual void SetPasswordConfirm(const std::string& text);
  virtual void NotifyDiskSpace(const std::string& freeText, const std::string& totalText);
  // Checks the dialog's five texts in order; at the first failure shows its message, puts the
  // focus on the field and returns FALSE. Otherwise stores them.
  virtual BOOL ValidateAndStore(const std::string& name, const std::string& share, const std::string& account,
                                const std::string& password, const std::string& confirm);
  int GetRow() const override;
  virtual void NotifyDetail(const std::string& text);
  virtual void NotifySituation(const std::string& text);
  virtual void SetOwner(ITransferObserver* pOwner);
  void SetCancel(int cancel) override;
  // The job (a pool worker): 1 when every entry was transferred, 0 on failure or stop.
  BOOL Run(CConfigDest* pProfile) override;
  // How the last job ended: the state of its last status and its counts.
  CTransferOutcome GetOutcome() const override;
  virtual std::string GetShare() const;
  virtual BOOL Disconnect();
  virtual BOOL Connect();
  // Sets the password and its confirmation.
  virtual void SetPassword(const std::string& password);
  virtual std::string GetPassword() const;
  virtual void SetAccount(const std::string& account);
  virtual std::string GetAccount() const;
  virtual BOOL TransferAll();
  virtual BOOL CopyDirectory(const std::string& source, const std::string& destination, BOOL bSubdirectories,
                             const std::string& pattern, int flags);
  virtual void LogEvent(int level, const std::string& event, const std::string& subject, const std::string& detail);
  virtual void LogComparison(int level, const std::string& event, const plat::fs::FindData& source,
                             const plat::fs::FindData& target);
  virtual void NotifyFailed(int failed);
  virtual void NotifySkipped(int skipped);
  virtual void NotifyFolders(const std::string& source, const std::string& destination);
  virtual void NotifyTotals(std::int64_t bytes, std::int64_t milliseconds, int copied);
  virtual void NotifyStatusId(UINT stringId);

  // The account and password of the first server of list whose share is on the same server as
  // path (a share path); false when there is none.
  static bool CredentialsForShareOf(const CConfig* list, const std::string& path, std::optional<std::string>& password,
                                    std::optional<std::string>& account);

  // The first failed check of the dialog's texts, in the order ValidateAndStore makes them.
  struct Refusal {
    UINT stringId;
    int controlId;  // field that gets the focus
    std::string text;
  };
  std::optional<Refusal> CheckFields(const std::string& name, const std::string& share, const std::string& account,
                                     const std::string& password, const std::string& confirm) const;

  std::string GetDialogCaption() const override;

  // ---- Inspection. ----
  CPageLog* GetLogPage() const { return m_pPageLog.get(); }
  // What the last job read of the share; the property sheet builds its pages from it.
  const CShareInfoSnapshot& GetShareInfo() const { return m_shareInfo; }
  ITransferObserver* GetOwner() const { return m_pOwnerView; }
  int GetCopiedCount() const { return m_nCopied; }
  int GetFailedCount() const { return m_nFailed; }
  int GetSkippedCount() const { return m_nSkipped; }
  std::int64_t GetBytes() const { return m_nBytes; }
  std::int64_t GetMilliseconds() const { return m_nMilliseconds; }
  bool IsConnected() const { return m_bConnected; }
  // Set by the server list when the stored password cannot be unprotected for this user: such a
  // server is never connected with an empty password in its place.
  void SetPasswordUnusable(bool unusable) { m_bPasswordUnusable = unusable; }
  bool IsPasswordUnusable() const { return m_bPasswordUnusable && m_strPassword.empty(); }
  bool IsNameLocked() const { return m_bNameLocked; }

 protected:
  // Dialog 1019.
  BOOL OnInitDialog() override;
  BOOL DoDataExchange(BOOL bSaveAndValidate) override;

 private:
  // Honours a stop request: clears it, status 58, a "CANCELLED" line; true when it did.
  bool StopRequested();
  // A failed step that ends the job: detail and ERROR line with the last error's text, status
  // 50 and the situation text id formatted with path.
  void FailStep(const char* event, const std::string& subject, UINT situationId, const std::string& path);
  // A failed copy or attribute change: counted and reported; true when the profile continues
  // on errors, else status 50 and false.
  bool FileFailed(const char* event, const std::string& subject, UINT situationId, const std::string& path);
  bool FileFailed(const char* event, const std::string& subject, UINT situationId, const std::string& path,
                  const std::string& detail);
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
  bool RecordCopy(const std::string& source, const std::string& destination, const plat::fs::FindData& sourceData,
                  const plat::fs::CopyQueue::Outcome& outcome);
  // Runs record now, or after the copies handed over before it have been recorded.
  void RecordInOrder(std::function<void()> record);
  // Waits for the copies in flight (a stop request ends them at once) and records them; false
  // when a recorded failure ends the walk. Only the row's end (and a stop) waits so: the walk
  // goes on to the next folders while a folder's copies are in flight.
  bool SettleCopies();
  // Listed names that cannot be copied (not representable, or unsafe), files or folders: each
  // a failed copy; false when the profile stops on errors.
  bool ReportRefused(const std::vector<plat::fs::RefusedName>& refused, const std::string& S, const std::string& D,
                     bool folders);
  // The stop check of a walk: copies in flight are settled first; true also when a recorded
  // failure ends the walk.
  bool StopCheck();
  // Step 9 of a job: the log saved into the profile's log folder, over a connection made for
  // the write when the folder is on a share; a log that cannot be saved is reported. When
  // another run has written "<server>.log" since this job started, the log goes to the first
  // free "<server>_2.log", "<server>_3.log"... instead, as the run log does.
  void SaveLogAfterRun();
  // The run's log folder (from the run's context), or one of the job's own.
  std::shared_ptr<CLogFolder> RunLogFolder() const;
  // A connection for a log path's share (none for a local path).
  std::unique_ptr<plat::shares::ConnectionForWrite> LogFolderConnection(const std::string& path) const;
  // The received-catalog step after a copy.
  void DescrambleIfCatalog(const std::string& destinationFile);
  // Reads the volume and disk information of the share after connecting; false when a stop
  // request was honoured between the two.
  bool QueryShareInformation();
  bool CanNotify() const;
  bool ProfileLogs(int level) const;
  bool IsSending() const;
  void FailOnException(const std::string& what, const std::string& where);

  bool m_bNameLocked = false;
  std::string m_strAccount;
  std::string m_strPasswordConfirm;
  std::string m_strPassword;
  std::atomic<CConfigDest*> m_pProfile{nullptr};
  std::recursive_mutex m_lock;  // held for a whole job, taken by SetOwner and SetRow
  std::int64_t m_nMilliseconds = 0;
  std::int64_t m_nBytes = 0;
  std::unique_ptr<CPageLog> m_pPageLog;
  // The job's own query pages (worker thread, item lock held); never shown in a sheet.
  std::unique_ptr<CPageDisk> m_pPageDisk;
  std::unique_ptr<CPageVolume> m_pPageVolume;
  // Their data, published for the property sheet.
  CShareInfoSnapshot m_shareInfo;
  ITransferObserver* m_pOwnerView = nullptr;
  std::atomic<int> m_nRow{-1};
  int m_nFailed = 0;
  int m_nCopied = 0;
  int m_nSkipped = 0;
  std::atomic<int> m_bCancel{0};
  // The state of the job's last status (worker thread).
  CTransferOutcome::State m_state = CTransferOutcome::State::kNotRun;
  std::atomic<bool> m_bConnected{false};
  std::atomic<bool> m_bPasswordUnusable{false};
  // The walk's state while a job runs (worker thread only).
  std::unique_ptr<CServerTransferRun> m_pRun;
  // The server's log file as the job found it at its start (automatic save only).
  std::optional<plat::fs::FindData> m_logAtStart;
};
