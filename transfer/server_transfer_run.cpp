#include "transfer/server_transfer_run.h"

#include <vector>

#include "platform/cp932.h"
#include "platform/path_text.h"

namespace fs = plat::fs;

CServerTransferRun::CServerTransferRun() = default;

CServerTransferRun::~CServerTransferRun() {
  if (!m_pCopies) return;
  std::vector<Outcome> ignored;
  m_pCopies->Finish(ignored);
}

std::string CServerTransferRun::FolderKey(const std::string& folder) {
  std::string key = folder;
  while (key.size() > 1 && plat::path::EndsWithSeparator(key)) key.pop_back();
  return fs::IsSharePath(key) ? plat::cp932::ToUpper(key) : key;
}

std::string CServerTransferRun::ParentKey(const std::string& folder) {
  const std::string key = FolderKey(folder);
  const std::size_t sep = plat::path::LastSeparator(key);
  return sep == std::string::npos ? std::string() : key.substr(0, sep);
}

void CServerTransferRun::MarkMade(const std::string& key) {
  m_madeFolders.insert(key);
  m_freshFolders.insert(key);
}

void CServerTransferRun::RecordInOrder(std::function<void()> record) {
  if (m_pending.empty() || m_bRecording) {
    record();
    return;
  }
  m_pending.push_back({false, [record = std::move(record)](const Outcome*) { record(); }});
}

void CServerTransferRun::SubmitCopy(const std::string& source, const std::string& destination,
                                   fs::DestinationState state, DWORD destinationAttributes,
                                   std::function<void(const Outcome&)> record) {
  const std::string folder = ParentKey(destination);
  m_freshFolders.erase(folder);  // no longer empty
  m_copyFolders.insert(folder);
  if (!m_pCopies) m_pCopies = std::make_unique<fs::CopyQueue>();
  m_pending.push_back({true, [record = std::move(record)](const Outcome* outcome) { record(*outcome); }});
  std::vector<Outcome> ready;
  m_pCopies->Submit(m_nNextCopy++, source, destination, state, destinationAttributes, ready);
  RecordOutcomes(ready);
}

void CServerTransferRun::Run(PendingRecord& next, const Outcome* outcome) {
  m_bRecording = true;
  next.record(outcome);
  m_bRecording = false;
}

void CServerTransferRun::RecordOutcomes(std::vector<Outcome>& ready) {
  auto runLeading = [this] {
    while (!m_pending.empty() && !m_pending.front().copy) {
      PendingRecord next = std::move(m_pending.front());
      m_pending.pop_front();
      Run(next, nullptr);
    }
  };
  for (const Outcome& outcome : ready) {
    runLeading();
    if (m_pending.empty()) break;
    PendingRecord next = std::move(m_pending.front());
    m_pending.pop_front();
    Run(next, &outcome);
  }
  ready.clear();
  runLeading();
}

void CServerTransferRun::Settle() {
  if (m_pCopies) {
    std::vector<Outcome> ready;
    m_pCopies->Finish(ready);
    RecordOutcomes(ready);
  }
  m_copyFolders.clear();
}
