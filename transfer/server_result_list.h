#pragma once
// The server result list: one row per target server with 17 columns of progress texts, its
// row images, sorting by column and the run log. The rows and texts live here without a window;
// a window that shows them listens through IServerResultListView.
//
// Threads: rows are added, removed and sorted on the user-interface thread only, never during a
// run. While the list is busy (a run), the transfer workers set their rows' cells and images
// here themselves, under the list's lock; the window is not told then: the changed rows are
// kept and handed to it by FlushChangedRows on the user-interface thread (at a steady rate and
// at the end of the run), so a worker never waits for the window. Outside a run every change
// is told to the window at once.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "transfer/transfer_outcome.h"

class CServerItem;

// The window that shows the list: told of every change so it can repaint at once.
class IServerResultListView {
 public:
  virtual ~IServerResultListView() = default;
  virtual void OnCellChanged(int row, int column) = 0;
  virtual void OnRowImageChanged(int row) = 0;
  // Rows were added, removed or reordered: show them all again.
  virtual void OnRowsChanged() = 0;
  // Cells or images of these rows (ascending) changed during a run.
  virtual void OnRowsUpdated(const std::vector<int>& rows) {
    for (int row : rows) OnRowImageChanged(row);
  }
  // A column click was refused because a run is going: the window tells the user.
  virtual void OnSortRefused() {}
};

// Who receives the list's double-click and right-click (the console view).
class IServerResultListObserver {
 public:
  virtual ~IServerResultListObserver() = default;
  virtual void EditSelectedServers() = 0;
  virtual void OnContextMenu() = 0;
};

class CServerResultList {
 public:
  enum Column : int {
    COL_NAME = 0,
    COL_START,
    COL_END,
    COL_STATUS,
    COL_SHARE,
    COL_FREE,
    COL_TOTAL,
    COL_COPIED,
    COL_SKIPPED,
    COL_FAILED,
    COL_SIZE,
    COL_SECONDS,
    COL_SPEED,
    COL_SOURCE,
    COL_DEST,
    COL_SITUATION,
    COL_DETAIL,
    kColumnCount
  };
  struct ColumnInfo {
    UINT titleId;
    int width;
    bool rightAligned;
  };
  // The columns in display order.
  static const ColumnInfo kColumns[kColumnCount];

  // Row images: icon-table entries. A finished row shows whether its server went well, failed or
  // was stopped; one that never ran, or ended half way without a state, shows the idle server.
  enum : int {
    ICON_IDLE = 0,
    ICON_DONE = 1,
    ICON_ERROR = 2,
    ICON_CONNECT = 8,
    ICON_RECEIVE = 9,
    ICON_SEND = 11,
    ICON_STOPPED = 21
  };
  static int FinishedImage(const CTransferOutcome& outcome);
  // Run modes of a transfer run.
  enum : int { MODE_NONE = 0, MODE_SEND = 1, MODE_RECEIVE = 2, MODE_CONNECT = 3 };

  CServerResultList();
  virtual ~CServerResultList() = default;
  CServerResultList(const CServerResultList&) = delete;
  CServerResultList& operator=(const CServerResultList&) = delete;

  // ---- Operations, in slot order ----
  // The end of a run: the rows changed since the last flush are handed to the window.
  virtual void EndBusy();
  // Writes the run log; 1 when written, 0 otherwise.
  virtual int SaveToFile(const std::string& path);
  virtual void BeginBusy(int rowCount, int runMode);
  virtual void SetProfileItemCount(int count);
  virtual void SetObserver(IServerResultListObserver* observer);
  // Column 0 = the entry's name, column 4 = its share; returns the row.
  virtual int SetServerRow(int row, const std::string& name, const std::string& share);
  virtual void SetDetailId(int row, int id);
  virtual void SetDetail(int row, const std::string& text);
  virtual void SetSituationId(int row, int id);
  virtual void SetSituation(int row, const std::string& text);
  virtual void SetStatusId(int row, int id);
  virtual void SetStatus(int row, const std::string& text);
  virtual void SetSkipped(int row, int count);
  virtual void SetFailed(int row, int count);
  virtual void SetTotals(int row, std::int64_t bytes, std::int64_t milliseconds, int copied);
  virtual void SetFolders(int row, const std::string& source, const std::string& destination);
  virtual void SetDiskSpace(int row, const std::string& freeText, const std::string& totalText);
  // The end of a row's job: the end time, the status text of its outcome's state and the
  // picture of a row that went well or not.
  virtual void MarkFinished(int row, const CTransferOutcome& outcome);
  // The row's job has done its work: its end time, which MarkFinished then keeps (what follows,
  // the server's log saved, is not the server's time).
  void MarkEnded(int row);
  virtual void MarkStarted(int row);
  // Negative, 0 or positive; ascending order for a positive result.
  virtual int CompareRows(int column, const CServerItem* a, const CServerItem* b) const;

  // ---- Rows ----
  // Changes between BeginUpdate and EndUpdate reach the window once, at the last EndUpdate
  // (filling thousands of rows repaints once).
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  // Appends a row with the name in column 0, image icon 0 and the entry as item data.
  int AppendRow(CServerItem* entry, const std::string& name);
  void DeleteAllRows();
  // Removes one row (the entry stays where it is owned).
  void DeleteRow(int row);
  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  CServerItem* GetRowEntry(int row) const;
  std::string GetCellText(int row, int column) const;
  // Icon-table entry of the row's image; -1 for no row.
  int GetRowImage(int row) const;

  // ---- Column click ----
  // Sorts by the column unless a run is in progress (then string 185 is shown and the order
  // stays). Returns whether it sorted.
  bool OnColumnClick(int column);
  void OnDoubleClick();
  void OnRightClick();

  bool IsBusy() const { return busy_.load() != 0; }
  // User-interface thread: tells the window of the rows changed during the run since the last
  // call; how many there were.
  int FlushChangedRows();
  int GetRunMode() const { return runMode_; }
  int GetSortDirection() const { return sortDirection_; }
  int GetProfileItemCount() const { return entryCount_; }

  // A line of the run log that is no row: a server of the server list that has none (its line
  // was not read), after the rows, with its name, status and situation.
  struct RunLogLine {
    std::string name;
    std::string status;
    std::string situation;
  };
  // The run log's text as SaveToFile writes it, and the lines after the rows.
  std::string FormatRunLog(const std::vector<RunLogLine>& more = {}) const;

  // The window showing the list, the parent of its message box (may be null).
  void SetView(IServerResultListView* view) { view_ = view; }
  // The clock of the start and end columns (tests fix it).
  void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

  // ---- Texts ----
  // The speed column's text for bytes in milliseconds; empty when the column stays unchanged.
  static std::string SpeedText(std::int64_t bytes, std::int64_t milliseconds);
  // A local time as "%m/%d %H:%M:%S".
  static std::string FormatTime(std::time_t t);
  // The leading integer of a text: optional blanks and sign, then digits (none gives 0).
  static long long LeadingInteger(const std::string& text);
  // A cell read into a buffer of 260 bytes: at most 259 bytes, cut on a character boundary.
  static std::string CellForLog(const std::string& text);
  // What the window shows of a cell: the same 259 bytes, followed by "..." when the cell holds
  // more (an over-long text would stall the window's text layout). The list keeps the whole text.
  static std::string CellForDisplay(const std::string& text);

 private:
  struct Row {
    CServerItem* entry = nullptr;
    int image = ICON_IDLE;
    bool changed = false;  // since the last flush of a run
    bool ended = false;    // the job's end is in the end column (MarkEnded)
    std::string cells[kColumnCount];
  };
  bool ValidRow(int row) const { return row >= 0 && row < GetRowCount(); }
  // Set a cell or an image: during a run the row is marked changed, otherwise the window is
  // told at once.
  void SetCell(int row, int column, const std::string& text);
  void SetImage(int row, int image);
  // Lock held: marks the row changed during a run; true when the window is to be told now.
  bool Changed(int row);
  int CompareRowData(int column, const Row& a, const Row& b) const;
  std::time_t Now() const;

  // The window is told of changes (not between BeginUpdate and EndUpdate).
  IServerResultListView* Notified() const { return updating_ > 0 ? nullptr : view_; }

  std::atomic<int> busy_{0};
  int updating_ = 0;
  int sortDirection_ = -1;
  std::atomic<int> runMode_{MODE_NONE};
  int entryCount_ = 0;
  IServerResultListObserver* observer_ = nullptr;

  // Guards rows_ and changedRows_ (workers set cells during a run).
  mutable std::recursive_mutex lock_;
  std::vector<Row> rows_;
  std::vector<int> changedRows_;
  IServerResultListView* view_ = nullptr;
  std::function<std::time_t()> clock_;
};
