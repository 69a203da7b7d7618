/*
 * Owns the four profile pages and the two runners; it opens profiles onto pages and starts, waits
 * for and finishes the transfer and database runs. The pool takes the transfer page and its thread
 * count. The builder takes the database page, which is marked as running from StartDatabase until
 * FinishDatabaseRun.
 */
#include "console/console_profiles.h"

#include <chrono>
#include <thread>

#include "platform/last_error.h"
#include "transfer/server_item.h"

CConsoleProfiles::CConsoleProfiles(const CProfileContext& context)
    : m_server(context),
      m_transfer(context),
      m_database(context),
      m_general(context),
      m_pool(std::make_unique<CTransferPool>()), m_builder(std::make_unique<CDBBuilder>()) {}

// The runners are reset first, then each server's owner is cleared; only after this body do the
// pages themselves go, in reverse order of declaration.
CConsoleProfiles::~CConsoleProfiles() {
  StopRunners();
  ReleaseServers();
}

// Not declaration order: the general page comes before the database page.
std::vector<CConfig*> CConsoleProfiles::Pages() { return {&m_server, &m_transfer, &m_general, &m_database}; }

bool CConsoleProfiles::Open(CRunControl::Profile page, const std::string& path) {
  CConfig* config = nullptr;
  switch (page) {
    case CRunControl::Profile::Server: config = &m_server; break;
    case CRunControl::Profile::Transfer: config = &m_transfer; break;
    case CRunControl::Profile::General: config = &m_general; break;
    case CRunControl::Profile::Database: config = &m_database; break;  // refused during a run
  }
  if (!config || !config->OpenProfile(path)) return false;
  // A damaged file is on its page for what it held, but no run takes it for the profile.
  if (!config->WasReadDamaged()) return true;
  // ERROR_INVALID_DATA marks a file that opened but read damaged, which tells it apart from a
  // failure of OpenProfile itself.
  plat::SetLastError(ERROR_INVALID_DATA);
  return false;
}

bool CConsoleProfiles::WaitTransfer(std::chrono::milliseconds limit) {
  // Polls every 20 ms, and the deadline is checked only while the pool is busy, so an idle pool
  // gives true even with a limit of 0.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!m_pool->IsIdle()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

BOOL CConsoleProfiles::StartTransfer(const std::vector<ITransferJob*>& rows, ITransferObserver& observer) {
  if (!m_pool->Prepare(rows, &m_transfer, m_transfer.GetThreadCount())) return FALSE;
  return m_pool->Start(&observer);
}

BOOL CConsoleProfiles::StartDatabase(IDBBuilderObserver& observer) {
  m_builder->SetProfile(&m_database);
  m_database.SetRunInProgress(true);  // profile commands are refused until the end
  return m_builder->StartCreation(&observer);
}

bool CConsoleProfiles::FinishDatabaseRun(DWORD& error) {
  // The flag is cleared first, whether or not the run completed; an unfinished run reports the
  // builder's error and skips the catalog registration.
  m_database.SetRunInProgress(false);
  if (!m_builder->IsDone()) {
    error = m_builder->GetRunError();
    return false;
  }
  if (!m_database.BuildCatalog()) {
    error = plat::GetLastError();
    return false;
  }
  return true;
}

void CConsoleProfiles::StopRunners() {
  m_pool.reset();
  m_builder.reset();
}

void CConsoleProfiles::ReleaseServers() {
  for (int i = 0; i < m_server.GetItemCount(); ++i) {
    if (CServerItem* server = m_server.GetServer(i)) server->SetOwner(nullptr);
  }
}
