#pragma once
// One target file server of the server list: the row's record (name, share, account, password,
// its log page, how its last job ended and what that job read of the share) and the entry the
// pool runs. Each run is a CServerJob of its own, which holds the run's state. Like every
// profile entry it is also its own edit dialog (1019), built on demand.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "profiles/item_dlg.h"
#include "resources/resource_ids.h"
#include "transfer/server_info_query.h"
#include "transfer/server_transfer_run.h"
#include "transfer/transfer_pool.h"

class CConfig;
class CConfigDest;
class CPageLog;
class ITransferObserver;

class CServerItem : public CItemDlg, public ITransferJob {
 public:
  enum : UINT { IDD = IDD_SERVER_ITEM };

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
  // Checks the dialog's five texts in order; at the first failure shows its message, puts the
  // focus on the field and returns FALSE. Otherwise stores them.
  virtual BOOL ValidateAndStore(const std::string& name, const std::string& share, const std::string& account,
                                const std::string& password, const std::string& confirm);
  int GetRow() const override;
  virtual void SetOwner(ITransferObserver* pOwner);
  void SetCancel(int cancel) override;
  // The job (a pool worker): 1 when every entry was transferred, 0 on failure or stop.
  BOOL Run(CConfigDest* pProfile) override;
  // How the last job ended: its state and its counts.
  CTransferOutcome GetOutcome() const override;
  bool ConnectionOf(plat::shares::RowConnection& out) const override;
  virtual std::string GetShare() const;
  virtual BOOL Disconnect();
  virtual BOOL Connect();
  // Sets the password and its confirmation.
  virtual void SetPassword(const std::string& password);
  virtual std::string GetPassword() const;
  virtual void SetAccount(const std::string& account);
  virtual std::string GetAccount() const;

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
  // Where a job publishes what it read of the share.
  CShareInfoSnapshot& ShareInfo() { return m_shareInfo; }
  ITransferObserver* GetOwner() const { return m_pOwnerView; }
  // The last job's counts.
  int GetCopiedCount() const { return GetOutcome().copied; }
  int GetFailedCount() const { return GetOutcome().failed; }
  int GetSkippedCount() const { return GetOutcome().skipped; }
  std::int64_t GetBytes() const { return GetOutcome().bytes; }
  std::int64_t GetMilliseconds() const { return GetOutcome().milliseconds; }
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
  // The queue a job's copies go to; null: the server's agents.
  virtual CServerTransferRun::QueueMaker CopyQueueMaker() const { return nullptr; }

 private:
  bool m_bNameLocked = false;
  std::string m_strAccount;
  std::string m_strPasswordConfirm;
  std::string m_strPassword;
  std::atomic<CConfigDest*> m_pProfile{nullptr};  // while a job runs
  std::recursive_mutex m_lock;  // held for a whole job, taken by SetOwner and SetRow
  std::unique_ptr<CPageLog> m_pPageLog;
  // What the last job read of the share, published for the property sheet.
  CShareInfoSnapshot m_shareInfo;
  ITransferObserver* m_pOwnerView = nullptr;
  std::atomic<int> m_nRow{-1};
  std::atomic<int> m_bCancel{0};
  // How the last job ended (set by the worker at the job's end).
  mutable std::mutex m_outcomeLock;
  CTransferOutcome m_lastOutcome;
  std::atomic<bool> m_bConnected{false};
  std::atomic<bool> m_bPasswordUnusable{false};
};
