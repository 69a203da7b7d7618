/*
 * Keeps the result rows, one per server with 17 text cells and an image, under a recursive lock,
 * and tells an attached view of changes. Every cell and image change goes through SetCell and
 * SetImage. Between BeginBusy and EndBusy these only queue the row, and FlushChangedRows later
 * hands the queued rows to the view. At other times the view is told at once, unless a
 * BeginUpdate/EndUpdate bracket holds the notice back. A row's job is stamped in order:
 * MarkStarted, optionally MarkEnded, then MarkFinished. Sorting and the tab-separated run log read
 * the same cells.
 */
#include "transfer/server_result_list.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "platform/system_helpers.h"
#include "resources/resource_ids.h"

namespace {
// Byte size of a cell buffer; CellForLog and CellForDisplay keep at most one byte less than this.
constexpr std::size_t kCellBuffer = 260;

std::string Decimal(long long n) { return plat::FormatMessage("%1!d!", {static_cast<std::int64_t>(n)}); }
}  // namespace

// Indexed by the Column enum, so the entries must stay in enum order; FormatRunLog takes its
// header titles from here. The right-aligned entries are COL_FREE through COL_SPEED, the columns
// CompareRowData sorts as numbers, and COL_SHARE has width 0.
const CServerResultList::ColumnInfo CServerResultList::kColumns[kColumnCount] = {
    {3, 80, false},   {125, 90, false}, {126, 90, false}, {39, 70, false},  {4, 0, false},    {67, 70, true},
    {68, 70, true},   {71, 70, true},   {115, 70, true},  {85, 70, true},   {69, 70, true},   {72, 70, true},
    {70, 70, true},   {80, 120, false}, {79, 120, false}, {46, 170, false}, {40, 230, false},
};


CServerResultList::CServerResultList() = default;

// ---- Busy state, run mode, observer ----

void CServerResultList::EndBusy() {
  // Cleared before the flush, so a setter running after this notifies directly and the flush
  // delivers what was queued before.
  busy_ = 0;
  FlushChangedRows();
}

void CServerResultList::BeginBusy(int /*rowCount*/, int runMode) {
  // MarkStarted picks the row icon from runMode_; once busy_ is 1, setters queue rows instead of
  // notifying the view.
  runMode_ = runMode;
  busy_ = 1;
}

void CServerResultList::SetProfileItemCount(int count) { entryCount_ = count; }

void CServerResultList::SetObserver(IServerResultListObserver* observer) { observer_ = observer; }

int CServerResultList::FlushChangedRows() {
  // The swap empties changedRows_ under the lock, so workers go on queueing into a fresh vector
  // while the view is told outside the lock; clearing each flag lets that row be queued again.
  // Example: rows 5 then 2 changed, so the view gets [2, 5] and 2 is returned.
  std::vector<int> rows;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    rows.swap(changedRows_);
    for (int row : rows) {
      if (ValidRow(row)) rows_[row].changed = false;
    }
  }
  if (rows.empty()) return 0;
  std::sort(rows.begin(), rows.end());
  if (IServerResultListView* view = Notified()) view->OnRowsUpdated(rows);
  return static_cast<int>(rows.size());
}

// ---- Rows ----

int CServerResultList::AppendRow(CServerItem* entry, const std::string& name) {
  Row row;
  row.entry = entry;
  row.cells[COL_NAME] = name;
  int count;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    rows_.push_back(std::move(row));
    count = GetRowCount();
  }
  if (IServerResultListView* view = Notified()) view->OnRowsChanged();
  // The new row is last, so its index is the count minus one, e.g. 0 for a list that was empty.
  return count - 1;
}

void CServerResultList::EndUpdate() {
  // Brackets nest: only the call that brings the count back to 0 notifies, and a stray call at 0
  // does nothing.
  if (updating_ > 0 && --updating_ == 0 && view_) view_->OnRowsChanged();
}

void CServerResultList::DeleteAllRows() {
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    rows_.clear();
    changedRows_.clear();
  }
  if (IServerResultListView* view = Notified()) view->OnRowsChanged();
}

void CServerResultList::DeleteRow(int row) {
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!ValidRow(row)) return;
    rows_.erase(rows_.begin() + row);
    changedRows_.clear();  // the window shows every row again
  }
  if (IServerResultListView* view = Notified()) view->OnRowsChanged();
}

CServerItem* CServerResultList::GetRowEntry(int row) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return ValidRow(row) ? rows_[row].entry : nullptr;
}

std::string CServerResultList::GetCellText(int row, int column) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!ValidRow(row) || column < 0 || column >= kColumnCount) return std::string();
  return rows_[row].cells[column];
}

int CServerResultList::GetRowImage(int row) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return ValidRow(row) ? rows_[row].image : -1;
}

// Caller holds the lock and has checked the row. Outside a run this returns true and the caller
// notifies; during a run the changed flag keeps a row from entering the queue twice.
bool CServerResultList::Changed(int row) {
  if (busy_.load() == 0) return true;
  if (!rows_[row].changed) {
    rows_[row].changed = true;
    changedRows_.push_back(row);
  }
  return false;
}

void CServerResultList::SetCell(int row, int column, const std::string& text) {
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!ValidRow(row)) return;  // a report for a row that does not exist changes nothing
    // An unchanged text neither notifies nor queues the row.
    if (rows_[row].cells[column] == text) return;
    rows_[row].cells[column] = text;
    // During a run the lock is left here, and the flush tells the window later.
    if (!Changed(row)) return;
  }
  if (IServerResultListView* view = Notified()) view->OnCellChanged(row, column);
}

void CServerResultList::SetImage(int row, int image) {
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!ValidRow(row)) return;
    if (rows_[row].image == image) return;
    rows_[row].image = image;
    if (!Changed(row)) return;
  }
  if (IServerResultListView* view = Notified()) view->OnRowImageChanged(row);
}

std::time_t CServerResultList::Now() const { return clock_ ? clock_() : std::time(nullptr); }

// ---- Cell setters ----

int CServerResultList::SetServerRow(int row, const std::string& name, const std::string& share) {
  SetCell(row, COL_NAME, name);
  SetCell(row, COL_SHARE, share);
  return row;
}

// An id of -1 clears the cell instead of loading a string.
void CServerResultList::SetDetailId(int row, int id) { SetDetail(row, id == -1 ? std::string() : plat::LoadString(id)); }
// A system message's line break comes as blanks at its end: the cell, and the run log's 詳細
// with it, ends without them.
void CServerResultList::SetDetail(int row, const std::string& text) {
  std::string detail = text;
  DropTrailingBlanks(detail);
  SetCell(row, COL_DETAIL, detail);
}
void CServerResultList::SetSituationId(int row, int id) {
  SetSituation(row, id == -1 ? std::string() : plat::LoadString(id));
}
void CServerResultList::SetSituation(int row, const std::string& text) { SetCell(row, COL_SITUATION, text); }
void CServerResultList::SetStatusId(int row, int id) { SetStatus(row, id == -1 ? std::string() : plat::LoadString(id)); }
void CServerResultList::SetStatus(int row, const std::string& text) { SetCell(row, COL_STATUS, text); }
void CServerResultList::SetSkipped(int row, int count) { SetCell(row, COL_SKIPPED, Decimal(count)); }
void CServerResultList::SetFailed(int row, int count) { SetCell(row, COL_FAILED, Decimal(count)); }

void CServerResultList::SetFolders(int row, const std::string& source, const std::string& destination) {
  SetCell(row, COL_SOURCE, source);
  SetCell(row, COL_DEST, destination);
}

void CServerResultList::SetDiskSpace(int row, const std::string& freeText, const std::string& totalText) {
  SetCell(row, COL_FREE, freeText);
  SetCell(row, COL_TOTAL, totalText);
}

void CServerResultList::SetTotals(int row, std::int64_t bytes, std::int64_t milliseconds, int copied) {
  // One lock over all four cells keeps a reader from seeing half the totals; the recursive mutex
  // lets SetCell lock again. Seconds are truncated, so 2500 ms gives "2", and an empty speed
  // leaves that column as it was.
  std::lock_guard<std::recursive_mutex> lock(lock_);
  SetCell(row, COL_SIZE, std::to_string(bytes));
  SetCell(row, COL_COPIED, Decimal(copied));
  SetCell(row, COL_SECONDS, std::to_string(milliseconds / 1000));
  const std::string speed = SpeedText(bytes, milliseconds);
  if (!speed.empty()) SetCell(row, COL_SPEED, speed);
}

// b*8/t is bits per millisecond, i.e. kilobits per second. Example: 1,000,000 bytes in 2000 ms
// gives 4000, shown as "4M".
std::string CServerResultList::SpeedText(std::int64_t bytes, std::int64_t milliseconds) {
  if (bytes < 0 || milliseconds <= 0) return std::string();
  std::uint64_t b = static_cast<std::uint64_t>(bytes), t = static_cast<std::uint64_t>(milliseconds);
  // b * 8000, the widest product below, stays within 64 bits; shifting both keeps the ratio.
  constexpr std::uint64_t kMaxFactor = 8000;
  while (b > std::numeric_limits<std::uint64_t>::max() / kMaxFactor) {
    b >>= 3;
    t >>= 3;
  }
  if (t == 0) return std::string();
  const std::uint64_t e = (b * 8u) / t;  // kilobits per second
  if (e >= 1000) return plat::FormatMessage("%1!d!M", {static_cast<std::int64_t>(e / 1000)});
  if (e >= 1) return plat::FormatMessage("%1!d!K", {static_cast<std::int64_t>(e)});
  std::uint64_t bits;
  // Below 1 kbit/s the result is bits per second, with t scaled down to a nonzero divisor and b
  // scaled up to match. Example: 100 bytes in 1000 ms takes the t > 100 branch, giving (100*80)/10
  // = 800, shown as "800".
  if (t > 1000) {
    bits = (b * 8u) / (t / 1000u);
  } else if (t > 100) {
    bits = (b * 80u) / (t / 100u);
  } else if (t > 10) {
    bits = (b * 800u) / (t / 10u);
  } else {
    bits = (b * 8000u) / t;
  }
  return plat::FormatMessage("%1!d!", {static_cast<std::int64_t>(bits)});
}

std::string CServerResultList::FormatTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%m/%d %H:%M:%S", &tm);
  return buf;
}

void CServerResultList::MarkStarted(int row) {
  // Resets the row for a new job: run-mode icon (MODE_NONE keeps the image), start time, and the
  // end, status and COL_FREE-to-last cells emptied. Name and share are kept. Clearing ended lets
  // MarkFinished stamp the end.
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!ValidRow(row)) return;
  switch (runMode_) {
    case MODE_SEND: SetImage(row, ICON_SEND); break;
    case MODE_RECEIVE: SetImage(row, ICON_RECEIVE); break;
    case MODE_CONNECT: SetImage(row, ICON_CONNECT); break;
    default: break;
  }
  SetCell(row, COL_START, FormatTime(Now()));
  SetCell(row, COL_END, std::string());
  rows_[row].ended = false;
  SetCell(row, COL_STATUS, std::string());
  for (int c = COL_FREE; c < kColumnCount; ++c) SetCell(row, c, std::string());
}

void CServerResultList::MarkFinished(int row, const CTransferOutcome& outcome) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!ValidRow(row)) return;
  // A state whose status id is 0 leaves the status cell as it is.
  if (const UINT status = CTransferOutcome::StatusIdOf(outcome.state)) SetCell(row, COL_STATUS, plat::LoadString(status));
  SetImage(row, FinishedImage(outcome));
  // After MarkEnded this keeps that earlier end time; resetting the flag readies the row for its
  // next job.
  if (!rows_[row].ended) SetCell(row, COL_END, FormatTime(Now()));
  rows_[row].ended = false;
}

int CServerResultList::FinishedImage(const CTransferOutcome& outcome) {
  // An error state or a failed file marks the row as failed.
  if (outcome.ShowsFailure()) return ICON_ERROR;
  // Any state not listed shows the idle image.
  switch (outcome.state) {
    case CTransferOutcome::State::kDone:
    case CTransferOutcome::State::kConnected: return ICON_DONE;
    case CTransferOutcome::State::kCancelled: return ICON_STOPPED;
    default: return ICON_IDLE;
  }
}

void CServerResultList::MarkEnded(int row) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!ValidRow(row)) return;
  SetCell(row, COL_END, FormatTime(Now()));
  rows_[row].ended = true;
}

// ---- Sorting ----

long long CServerResultList::LeadingInteger(const std::string& text) {
  // Like strtol without errno: the value stops growing once it reaches 10^17, so extra digits are
  // ignored rather than overflowing. Examples: "  -42abc" gives -42, "1.5M" gives 1, "" gives 0.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < 100000000000000000LL) value = value * 10 + (text[i] - '0');  // saturates, never overflows
  }
  return negative ? -value : value;
}

int CServerResultList::CompareRowData(int column, const Row& a, const Row& b) const {
  switch (column) {
    case COL_NAME:
    case COL_SHARE:
    case COL_START:
    case COL_END:
    case COL_STATUS:
    case COL_SOURCE:
    case COL_DEST:
    case COL_SITUATION:
    case COL_DETAIL: {
      // Clamped to -1, 0 or 1 so that multiplying by the sort direction works the same for every
      // column.
      const int r = plat::cp932::CompareNoCase(a.cells[column], b.cells[column]);
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case COL_FREE:
    case COL_TOTAL:
    case COL_COPIED:
    case COL_SKIPPED:
    case COL_FAILED:
    case COL_SIZE:
    case COL_SECONDS:
    case COL_SPEED: {
      const long long x = LeadingInteger(a.cells[column]);
      const long long y = LeadingInteger(b.cells[column]);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    // An unknown column compares every row equal, so the stable sort keeps the order.
    default: return 0;
  }
}

int CServerResultList::CompareRows(int column, const CServerItem* a, const CServerItem* b) const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  int rowA = -1, rowB = -1;
  // Linear search by entry pointer. An entry without a row sorts before one with a row, and the
  // same row compares equal.
  for (int i = 0; i < GetRowCount() && (rowA < 0 || rowB < 0); ++i) {
    if (rowA < 0 && rows_[i].entry == a) rowA = i;
    if (rowB < 0 && rows_[i].entry == b) rowB = i;
  }
  if (rowA >= 0 && rowA == rowB) return 0;
  if (rowA < 0) return -1;
  if (rowB < 0) return 1;
  return CompareRowData(column, rows_[rowA], rows_[rowB]);
}

bool CServerResultList::OnColumnClick(int column) {
  if (busy_) {
    if (view_) view_->OnSortRefused();
    return false;
  }
  // sortDirection_ starts at -1, so the comparator puts larger values first: the first click sorts
  // descending, and the flip makes the next click ascending. stable_sort keeps equal rows in their
  // previous order.
  const int direction = sortDirection_;
  std::unique_lock<std::recursive_mutex> lock(lock_);
  std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
    return CompareRowData(column, a, b) * direction < 0;
  });
  sortDirection_ = -sortDirection_;
  lock.unlock();
  if (IServerResultListView* view = Notified()) view->OnRowsChanged();
  return true;
}

void CServerResultList::OnDoubleClick() {
  if (observer_) observer_->EditSelectedServers();
}

void CServerResultList::OnRightClick() {
  if (observer_) observer_->OnContextMenu();
}

// ---- Run log ----

std::string CServerResultList::CellForLog(const std::string& text) {
  return text.substr(0, plat::cp932::CutPoint(text, kCellBuffer - 1));
}

std::string CServerResultList::CellForDisplay(const std::string& text) {
  const std::size_t cut = plat::cp932::CutPoint(text, kCellBuffer - 1);
  // A cut before the end means the text was shortened, and only then is "..." added.
  return cut < text.size() ? text.substr(0, cut) + "..." : text;
}

std::string CServerResultList::FormatRunLog(const std::vector<RunLogLine>& more) const {
  std::string out;
  // Each line is the 17 cells cut to 259 bytes, separated by tabs and ended with CR LF.
  auto addLine = [&out](const std::function<std::string(int)>& field) {
    std::string line;
    for (int c = 0; c < kColumnCount; ++c) {
      if (!line.empty()) line += '\t';
      line += CellForLog(field(c));
    }
    out += line;
    out += "\r\n";
  };
  // Header line of column titles, then one line per row, then the extra lines with only name,
  // status and situation filled.
  addLine([](int c) { return plat::LoadString(kColumns[c].titleId); });
  std::lock_guard<std::recursive_mutex> lock(lock_);
  for (const Row& row : rows_) addLine([&row](int c) { return row.cells[c]; });
  for (const RunLogLine& line : more) {
    addLine([&line](int c) {
      return c == COL_NAME ? line.name : c == COL_STATUS ? line.status : c == COL_SITUATION ? line.situation : "";
    });
  }
  return out;
}

int CServerResultList::SaveToFile(const std::string& path) {
  // An empty path writes nothing and reports 0.
  if (path.empty()) return 0;
  return plat::fs::WriteWholeFile(path, FormatRunLog()) ? 1 : 0;
}
