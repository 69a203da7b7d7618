#pragma once
// What a database run's worker has recorded for the database pane since the view last showed
// it: the cells of every record read and, every so many files, the key statistics. The worker
// records under the feed's lock; the user-interface thread takes the lot at each refresh.
#include <mutex>
#include <vector>

#include "database/db_pane.h"

class CCatalogRecord;
class CConfigDB;

class CDBPaneFeed {
 public:
  // The start of a run (user-interface thread): nothing recorded, the file count at 0.
  void BeginRun();
  // The worker's: a record's cells (taken now, the record lives only during the call).
  void RecordRead(const CCatalogRecord& record);
  // The worker's: a file is done; every CDBItemList::kRefreshEvery files the profile's
  // statistics are taken (they belong to the worker during the run).
  void FileFinished(const CConfigDB& profile);
  // User-interface thread: shows what was recorded since the last call in the pane (none: the
  // recorded lot is dropped).
  void ShowIn(CDBTabView* pane);

 private:
  int m_nFiles = 0;  // files of the run so far (the worker's)
  std::mutex m_lock;
  std::vector<CDBRecordList::RecordCells> m_records;
  CDBItemList::StatCells m_stats;
  bool m_bStats = false;
};
