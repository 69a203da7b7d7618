/*
 * Records one job walk's results in the order the walk handed copies over, though the queue hands
 * outcomes back in any order, and tracks destination folders by key. SubmitCopy gives each copy a
 * rising tag, appends a pending record and passes RecordOutcomes to the queue as its callback.
 * RecordOutcomes parks outcomes in m_arrived and drains m_pending from the front, running plain
 * records at once and copy records only when their tag's outcome has arrived. Settle and the
 * destructor finish the queue.
 */
#include "transfer/server_transfer_run.h"

#include <vector>

#include "platform/cp932.h"
#include "platform/path_text.h"

namespace fs = plat::fs;

CServerTransferRun::CServerTransferRun(QueueMaker makeQueue) : m_makeQueue(std::move(makeQueue)) {}

CServerTransferRun::~CServerTransferRun() {
  if (!m_pCopies) return;
  // The callback records nothing and returns true, so the outcomes of copies still in flight are
  // dropped.
  m_pCopies->Finish([](std::vector<Outcome>&) { return true; });
}

std::string CServerTransferRun::FolderKey(const std::string& folder) {
  std::string key = folder;
  while (key.size() > 1 && plat::path::EndsWithSeparator(key)) key.pop_back();
  // Trailing separators go but one character always stays, so a root survives; a share key is
  // upper-cased, so "\\srv\Data\" and "\\SRV\DATA" give one key.
  return fs::IsSharePath(key) ? plat::cp932::ToUpper(key) : key;
}

std::string CServerTransferRun::ParentKey(const std::string& folder) {
  const std::string key = FolderKey(folder);
  const std::size_t sep = plat::path::LastSeparator(key);
  // A key with no separator has an empty parent.
  return sep == std::string::npos ? std::string() : key.substr(0, sep);
}

void CServerTransferRun::MarkMade(const std::string& key) {
  m_madeFolders.insert(key);
  m_freshFolders.insert(key);
}

void CServerTransferRun::RecordInOrder(std::function<void()> record) {
  // While a record runs (m_bRecording), what it reports runs inside it rather than queueing behind
  // later copies.
  if (m_pending.empty() || m_bRecording) {
    record();
    return;
  }
  m_pending.push_back({false, 0, [record = std::move(record)](const Outcome*) { record(); }});
}

void CServerTransferRun::ExpectCopy(const std::string& source, const std::string& destination, std::uint64_t size) {
  Queue().Expect(source, destination, size);
}

fs::ICopyQueue& CServerTransferRun::Queue() {
  // Made once, on first use, by makeQueue when set.
  if (!m_pCopies) m_pCopies = m_makeQueue ? m_makeQueue() : std::make_unique<fs::CopyQueue>();
  return *m_pCopies;
}

void CServerTransferRun::SubmitCopy(const std::string& source, const std::string& destination,
                                   fs::DestinationState state, DWORD destinationAttributes,
                                   std::function<void(const Outcome&)> record) {
  const std::string folder = ParentKey(destination);
  m_freshFolders.erase(folder);  // no longer empty
  m_copyFolders.insert(folder);
  Queue();
  // Tags rise from 0 in the walk's order, which is the order m_pending keeps.
  const std::uint64_t tag = m_nNextCopy++;
  m_pending.push_back({true, tag, [record = std::move(record)](const Outcome* outcome) { record(*outcome); }});
  // What ended meanwhile is recorded before the copy is handed over: a failure that ends the
  // walk keeps it from starting.
  m_pCopies->Submit(tag, source, destination, state, destinationAttributes,
                    [this](std::vector<Outcome>& ready) { return RecordOutcomes(ready); });
}

void CServerTransferRun::Run(PendingRecord& next, const Outcome* outcome) {
  m_bRecording = true;
  next.record(outcome);
  m_bRecording = false;
}

bool CServerTransferRun::RecordOutcomes(std::vector<Outcome>& ready) {
  for (const Outcome& outcome : ready) m_arrived[outcome.tag] = outcome;
  ready.clear();
  while (!m_pending.empty()) {
    PendingRecord& front = m_pending.front();
    if (!front.copy) {
      // The record is moved out and popped before it runs, so it is off the queue while it runs.
      PendingRecord next = std::move(front);
      m_pending.pop_front();
      Run(next, nullptr);
      continue;
    }
    const auto it = m_arrived.find(front.tag);
    // The front copy has no outcome yet; later outcomes wait in m_arrived.
    if (it == m_arrived.end()) break;
    const Outcome outcome = it->second;
    m_arrived.erase(it);
    PendingRecord next = std::move(front);
    m_pending.pop_front();
    Run(next, &outcome);
  }
  // False tells the queue the walk has ended.
  return !m_bWalkEnds;
}

void CServerTransferRun::Settle() {
  if (m_pCopies) m_pCopies->Finish([this](std::vector<Outcome>& ready) { return RecordOutcomes(ready); });
  // HasCopiesInto only counts copies since the last settle.
  m_copyFolders.clear();
}
