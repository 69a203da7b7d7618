#pragma once
// The console's four live profile pages and the runners that work on them: the transfer pool
// (the servers and the transfer profile) and the database builder (the database profile). The
// runners are stopped, and their workers waited for, before the pages go.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "console/run_control.h"
#include "database/config_db.h"
#include "database/db_builder.h"
#include "profiles/config_dest.h"
#include "profiles/config_general.h"
#include "profiles/config_server.h"
#include "transfer/transfer_pool.h"

class ITransferJob;

class CConsoleProfiles {
 public:
  // The pages are made with the context.
  explicit CConsoleProfiles(const CProfileContext& context);
  // Stops the runners, then the servers stop reporting.
  ~CConsoleProfiles();
  CConsoleProfiles(const CConsoleProfiles&) = delete;
  CConsoleProfiles& operator=(const CConsoleProfiles&) = delete;

  const CProfileContext& Context() const { return m_server.Context(); }
  CConfigServer& Server() { return m_server; }
  const CConfigServer& Server() const { return m_server; }
  CConfigDest& Transfer() { return m_transfer; }
  const CConfigDest& Transfer() const { return m_transfer; }
  CConfigDB& Database() { return m_database; }
  const CConfigDB& Database() const { return m_database; }
  CConfigGeneral& General() { return m_general; }
  const CConfigGeneral& General() const { return m_general; }
  CDBBuilder& Builder() { return *m_builder; }
  const CDBBuilder& Builder() const { return *m_builder; }

  // The pages in the order the close offers their changes for saving.
  std::vector<CConfig*> Pages();
  // Opens a profile named by a console task file on its page.
  // False with the last error set when the file cannot be read.
  bool Open(CRunControl::Profile page, const std::string& path);

  // ---- Transfer: the pool over the result list's rows with the transfer profile ----
  BOOL StartTransfer(const std::vector<ITransferJob*>& rows, ITransferObserver& observer);
  void CancelTransfer() { m_pool->Cancel(); }
  void ResetTransfer() { m_pool->Reset(); }
  // Waits until the transfer run's workers have ended.
  // Waits for the transfer workers' end, at most limit; false when they still run.
  bool WaitTransfer(std::chrono::milliseconds limit);

  // ---- Database: the builder over the database profile ----
  // The profile refuses changes from the start until FinishDatabaseRun.
  BOOL StartDatabase(IDBBuilderObserver& observer);
  void CancelDatabase() { m_builder->Cancel(); }
  void ResetDatabase() { m_builder->ResetCancel(); }
  // The end of a builder run: the profile is free again and, when the run completed, its table
  // is registered. False with the reason when the run failed or the registration did.
  bool FinishDatabaseRun(DWORD& error);

  // Stops both runs and waits for their workers; the runners are gone afterwards.
  void StopRunners();
  // The servers no longer report to the view.
  void ReleaseServers();

 private:
  CConfigServer m_server;
  CConfigDest m_transfer;
  CConfigDB m_database;
  CConfigGeneral m_general;
  std::unique_ptr<CTransferPool> m_pool;
  std::unique_ptr<CDBBuilder> m_builder;
};
