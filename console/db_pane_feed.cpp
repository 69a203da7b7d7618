/*
 * Passes a run's worker output to the database pane in batches. The worker queues record cells and
 * periodic statistics under the lock, and ShowIn swaps the queue out and fills the pane after
 * releasing the lock.
 */
#include "console/db_pane_feed.h"

#include <utility>

void CDBPaneFeed::BeginRun() {
  m_nFiles = 0;
  std::lock_guard<std::mutex> lock(m_lock);
  m_records.clear();
  m_bStats = false;
}

void CDBPaneFeed::RecordRead(const CCatalogRecord& record) {
  CDBRecordList::RecordCells cells = CDBRecordList::CellsOf(record);
  if (cells.empty()) return;
  std::lock_guard<std::mutex> lock(m_lock);
  m_records.push_back(std::move(cells));
}

void CDBPaneFeed::FileFinished(const CConfigDB& profile) {
  // The count rises before the test, so the first snapshot comes at file kRefreshEvery; the
  // statistics are built before locking to keep the lock short.
  if (++m_nFiles % CDBItemList::kRefreshEvery != 0) return;
  CDBItemList::StatCells stats = CDBItemList::CurrentStats(profile);
  std::lock_guard<std::mutex> lock(m_lock);
  m_stats = std::move(stats);
  m_bStats = true;
}

void CDBPaneFeed::ShowIn(CDBTabView* pane) {
  std::vector<CDBRecordList::RecordCells> records;
  CDBItemList::StatCells stats;
  bool hasStats = false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    records.swap(m_records);
    hasStats = m_bStats;
    if (hasStats) stats.swap(m_stats);
    m_bStats = false;
  }
  // The queue is emptied even for a null pane, which drops the lot; Freeze and Thaw batch the
  // pane's repaint.
  if (!pane || (records.empty() && !hasStats)) return;
  pane->Freeze();
  for (const CDBRecordList::RecordCells& cells : records) pane->OnRecordRead(cells);
  if (hasStats) pane->OnFileFinished(&stats);
  pane->Thaw();
}
