#pragma once
// The state of one server job's walk (one CServerJob), made at the job's start and dropped at
// its end, worker thread only: the copies in flight on the server's connections and what is to
// be recorded after each, in the order the walk handed them over (whatever order the queue
// hands their outcomes back in); the destination
// folders the run has listed, made or copied into; the source folders the current entry's walk
// has been in.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "platform/file_system.h"

class CServerTransferRun {
 public:
  using Outcome = plat::fs::CopyOutcome;
  using QueueMaker = std::function<std::unique_ptr<plat::fs::ICopyQueue>()>;

  // makeQueue: the queue of the job's copies, made with the first copy (the server's agents
  // when null).
  explicit CServerTransferRun(QueueMaker makeQueue = nullptr);
  // Waits for the copies still in flight; their records are dropped.
  ~CServerTransferRun();
  CServerTransferRun(const CServerTransferRun&) = delete;
  CServerTransferRun& operator=(const CServerTransferRun&) = delete;

  // ---- Records in the walk's order ----
  // Runs record now when nothing handed over before it waits for its outcome (or when it is
  // part of the record being made), else after those.
  void RecordInOrder(std::function<void()> record);
  // A copy of size bytes is about to be handed over (its connections may begin meanwhile).
  void ExpectCopy(const std::string& source, const std::string& destination, std::uint64_t size);
  // Hands a copy over (into destination's folder); record runs with its outcome in order. Once
  // the walk ends, no copy is handed over: record runs with an outcome that did not start.
  void SubmitCopy(const std::string& source, const std::string& destination, plat::fs::DestinationState state,
                  DWORD destinationAttributes, std::function<void(const Outcome&)> record);
  // Waits for every copy in flight (a stop request ends them at once) and records them.
  void Settle();
  // A recorded failure ends the walk (stop on errors).
  void EndWalk() { m_bWalkEnds = true; }
  bool WalkEnds() const { return m_bWalkEnds; }

  // ---- Destination folders, by FolderKey ----
  // The key of a folder, and of its parent: a share ignores case, a local folder does not.
  static std::string FolderKey(const std::string& folder);
  static std::string ParentKey(const std::string& folder);
  // Listed or made by this run: the server is not asked about it again.
  bool IsKnown(const std::string& key) const { return m_knownFolders.count(key) != 0; }
  void MarkKnown(const std::string& key) { m_knownFolders.insert(key); }
  // Made by this run (holding only what the run put there); fresh: made and not yet listed nor
  // copied into, so empty.
  void MarkMade(const std::string& key);
  bool IsMade(const std::string& key) const { return m_madeFolders.count(key) != 0; }
  bool TakeFresh(const std::string& key) { return m_freshFolders.erase(key) != 0; }
  // Copies handed over since the last settle go into it.
  bool HasCopiesInto(const std::string& key) const { return m_copyFolders.count(key) != 0; }

  // ---- Source folders of the current entry's walk, by file id ----
  void BeginEntry() { m_visitedFolders.clear(); }
  // False when the walk has been in the folder already.
  bool Visit(std::uint64_t fileId) { return m_visitedFolders.insert(fileId).second; }

 private:
  struct PendingRecord {
    bool copy = false;  // waits for the outcome of copy tag
    std::uint64_t tag = 0;
    std::function<void(const Outcome*)> record;
  };
  // Takes outcomes as the queue hands them back and runs the records they complete; true while
  // the walk goes on.
  bool RecordOutcomes(std::vector<Outcome>& ready);
  void Run(PendingRecord& next, const Outcome* outcome);

  QueueMaker m_makeQueue;
  std::unique_ptr<plat::fs::ICopyQueue> m_pCopies;  // made at the first copy (Queue)
  plat::fs::ICopyQueue& Queue();
  std::map<std::uint64_t, Outcome> m_arrived;  // outcomes whose records wait for earlier ones
  std::deque<PendingRecord> m_pending;
  std::uint64_t m_nNextCopy = 0;
  bool m_bWalkEnds = false;
  bool m_bRecording = false;  // a record is being made: what it reports belongs to it
  std::unordered_set<std::string> m_knownFolders, m_madeFolders, m_freshFolders, m_copyFolders;
  std::unordered_set<std::uint64_t> m_visitedFolders;
};
