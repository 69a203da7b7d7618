#include "transfer/page_log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

#include <unistd.h>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/numbered_file_name.h"
#include "platform/share_connections.h"
#include "platform/string_table.h"
#include "platform/system_helpers.h"
#include "resources/resource_ids.h"

namespace fs = plat::fs;
namespace cp932 = plat::cp932;

namespace {
constexpr std::uint64_t kMaxLogBytes = std::uint64_t{1} << 31;

// A field never holds a tab or a line break: either would break the line apart.
std::string CleanField(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// A field as CleanField makes it, without blanks at its end (a message's line break).
std::string CleanDetail(const std::string& text) {
  std::string out = CleanField(text);
  DropTrailingBlanks(out);
  return out;
}

// Text before the next tab from pos; pos moves past the tab, or to npos when there is none.
std::string NextField(const std::string& line, std::size_t& pos) {
  std::size_t tab = line.find('\t', pos);
  if (tab == std::string::npos) {
    std::string rest = line.substr(pos);
    pos = std::string::npos;
    return rest;
  }
  std::string field = line.substr(pos, tab - pos);
  pos = tab + 1;
  return field;
}

int ParseLevel(const std::string& text) {
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
}  // namespace


void CPageLog::SetServerName(const std::string& name) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_serverName = name;
}

void CPageLog::SetLogFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_logFolder = folder;
}

std::string CPageLog::GetServerName() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_serverName;
}

std::string CPageLog::GetLogFolder() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_logFolder;
}

std::vector<std::string> CPageLog::GetLines() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_lines;
}

std::string CPageLog::CurrentTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d %H:%M:%S", &local);
  return text;
}

std::string CPageLog::FormatLine(const std::string& time, int level, const std::string& event,
                                 const std::string& subject, const std::string& detail) {
  std::string line;
  line.reserve(time.size() + event.size() + subject.size() + detail.size() + 16);
  line += time;
  line += '\t';
  line += std::to_string(level);
  line += '\t';
  line += event;
  line += '\t';
  line += subject;
  line += '\t';
  line += detail;
  line += '\t';
  return line;
}

void CPageLog::AddLine(int level, const std::string& event, const std::string& subject,
                       const std::string& detail) {
  std::string line = FormatLine(CurrentTime(), level, CleanField(event), CleanField(subject),
                                CleanDetail(detail));
  std::lock_guard<std::mutex> guard(m_lock);
  m_lines.push_back(std::move(line));
}

bool CPageLog::ParseLine(const std::string& text, LogRow& row) {
  std::string line = text;
  // A line read from a file that ended in CR CR LF keeps one CR.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::size_t pos = 0;
  std::string time = NextField(line, pos);
  if (pos == std::string::npos) return false;
  std::string level = NextField(line, pos);
  if (pos == std::string::npos) return false;
  row = LogRow{};
  row.time = std::move(time);
  row.level = ParseLevel(level);
  row.event = NextField(line, pos);
  if (pos == std::string::npos) return true;
  row.subject = NextField(line, pos);
  if (pos == std::string::npos) return true;
  row.detail = NextField(line, pos);
  return true;
}

std::vector<LogRow> CPageLog::GetRows() const {
  std::vector<std::string> lines = GetLines();
  std::vector<LogRow> rows;
  rows.reserve(lines.size());
  LogRow row;
  for (const std::string& line : lines) {
    if (ParseLine(line, row)) rows.push_back(row);
  }
  return rows;
}

CPageLog::CPageLog() = default;
CPageLog::~CPageLog() = default;

void CPageLog::InsertRow(const std::string& time, int level, const std::string& event, const std::string& subject,
                         const std::string& detail) {
  if (m_rows) m_rows->InsertRow(time, level, event, subject, detail);
}

void CPageLog::FillList() {
  for (const LogRow& row : GetRows()) {
    InsertRow(row.time, row.level, row.event, row.subject, row.detail);
  }
}

void CPageLog::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_lines.clear();
}

std::string CPageLog::Text() const {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string data;
  for (const std::string& line : m_lines) {
    data += line;
    data += "\r\n";
  }
  return data;
}

BOOL CPageLog::SaveToFile(const std::string& path) {
  // One save at a time, so that an automatic and a manual save never interleave.
  std::lock_guard<std::mutex> saving(m_saveLock);
  CLogFolder folder{std::string()};
  return folder.WriteFile(path, Text()) ? TRUE : FALSE;
}

BOOL CPageLog::LoadFromFile(const std::string& path) {
  std::string data;
  if (!fs::ReadWholeFile(path, data, kMaxLogBytes)) {
    DWORD error = plat::GetLastError();
    Clear();
    return plat::Fail(error);
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    std::size_t next = end == std::string::npos ? data.size() : end + 1;
    if (end == std::string::npos) end = data.size();
    std::size_t len = end - start;
    if (end < data.size() && len > 0 && data[end - 1] == '\r') --len;  // the CR of CR LF
    lines.push_back(data.substr(start, len));
    start = next;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  m_lines = std::move(lines);
  return TRUE;
}

bool CPageLog::IsSafeLogName(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (cp932::IsLeadByte(c)) {
      if (i + 1 >= name.size()) return false;  // cut double-byte character
      ++i;  // a trail byte 0x5C is no separator
      continue;
    }
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/') return false;
  }
  return true;
}

std::string CPageLog::AutoSavePath() const {
  std::string folder, name;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    folder = m_logFolder;
    name = m_serverName;
  }
  if (folder.empty() || name.empty() || !IsSafeLogName(name)) return {};
  bool share = fs::IsSharePath(folder);
  bool endsWithSeparator = IsLastChar(folder, "/") == 0 || (share && IsLastChar(folder, "\\") == 0);
  if (!endsWithSeparator) folder += share ? '\\' : '/';
  return folder + name + ".log";
}

namespace {
// What is at a path now: nothing when there is no file; nullopt with the last error set when the
// path cannot be looked at.
std::optional<std::optional<fs::FindData>> FileNow(const std::string& path) {
  fs::FindData found;
  if (fs::GetFileInfo(path, found)) return std::optional<fs::FindData>(found);
  const DWORD error = plat::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::optional<fs::FindData>();
  return std::nullopt;
}

// The same file, unchanged since it was looked at first.
bool SameFileState(const fs::FindData& a, const fs::FindData& b) {
  return a.lastWriteTime == b.lastWriteTime && a.size == b.size && a.fileId == b.fileId;
}
}  // namespace

std::optional<fs::FindData> CPageLog::AutoFileAtJobStart(CLogFolder& folder, const LogConnection& connect) const {
  const std::string path = AutoSavePath();
  if (path.empty() || !folder.Answers()) return std::nullopt;
  const auto connection = connect ? connect(path) : nullptr;
  const auto now = FileNow(path);
  if (!now) {
    folder.NoteFailure(plat::GetLastError());
    return std::nullopt;
  }
  return *now;
}

bool CPageLog::SaveAfterJob(CLogFolder& folder, const std::optional<fs::FindData>& atStart, const LogConnection& connect,
                            std::string& failure) {
  std::string path = AutoSavePath();
  if (path.empty()) {
    failure = plat::FormatMessage(plat::LoadString(IDS_LOG_NAME_UNUSABLE), {GetServerName()});
    return false;
  }
  std::lock_guard<std::mutex> saving(m_saveLock);
  if (folder.Answers()) {
    // The job has disconnected: the folder gets a connection for the write.
    const auto connection = connect ? connect(path) : nullptr;
    const auto now = FileNow(path);
    if (!now) {
      folder.NoteFailure(plat::GetLastError());
    } else {
      if (*now && !(atStart && SameFileState(**now, *atStart))) {
        // Another run (another console) wrote the server's log while this job ran: this job's
        // log takes a name of its own beside it.
        path = fs::NumberedFreeName(path.substr(0, path.size() - 4), ".log");
      }
      if (folder.WriteFile(path, Text())) return true;
    }
  }
  if (!folder.Answers()) plat::SetLastError(folder.GivenUpError());
  failure = plat::FormatMessage(plat::LoadString(IDS_LOG_SAVE_FAILED), {path, ErrorReasonText(plat::GetLastError())});
  return false;
}

// ---- The run's log folder ----

bool CLogFolder::IsUnanswered(DWORD error) {
  // The semaphore timeout, the wait timeout, the network and the host that cannot be reached.
  constexpr DWORD kSemTimeout = 121, kWaitTimeout = 258, kNetworkUnreachable = 1231, kHostUnreachable = 1232;
  switch (error) {
    case ERROR_BAD_NETPATH:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETNAME_DELETED:
    case ERROR_TIMEOUT:
    case kSemTimeout:
    case kWaitTimeout:
    case kNetworkUnreachable:
    case kHostUnreachable: return true;
    default: return false;
  }
}

DWORD CLogFolder::GivenUpError() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_givenUp;
}

void CLogFolder::NoteFailure(DWORD error) {
  if (!IsUnanswered(error) || m_folder.empty()) return;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_givenUp == ERROR_SUCCESS) m_givenUp = error;
}

bool CLogFolder::Prepare(const std::optional<std::string>& password, const std::optional<std::string>& account) {
  const std::string share = plat::shares::ShareOf(m_folder);
  bool connected = false;
  if (!share.empty()) {
    DWORD rc = plat::shares::AddConnection(share, password, account);
    // This thread is connected to the server with other credentials: the folder is made with those.
    if (rc == ERROR_SESSION_CREDENTIAL_CONFLICT) rc = plat::shares::AddConnection(share, std::nullopt, std::nullopt);
    connected = rc == ERROR_SUCCESS;
    if (IsUnanswered(rc)) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_givenUp = rc;
      return plat::Fail(rc);
    }
  }
  const bool made = CreateDirectoryTree(m_folder) != FALSE;
  DWORD error = made ? ERROR_SUCCESS : plat::GetLastError();
  if (error == ERROR_ALREADY_EXISTS) error = fs::ERROR_DIRECTORY;  // a file stands in its place
  if (connected) plat::shares::CancelConnection(share);
  if (made) return true;
  std::lock_guard<std::mutex> guard(m_lock);
  m_givenUp = error == ERROR_SUCCESS ? ERROR_PATH_NOT_FOUND : error;
  return plat::Fail(m_givenUp);
}

bool CLogFolder::TakeGivenUpNotice() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_givenUp == ERROR_SUCCESS || m_noticeTaken) return false;
  m_noticeTaken = true;
  return true;
}

std::string CLogFolder::UnusableText() const {
  const DWORD error = GivenUpError();
  const std::string why = error == fs::ERROR_DIRECTORY ? plat::LoadString(IDS_NOT_A_FOLDER) : ErrorReasonText(error);
  return plat::FormatMessage(plat::LoadString(IDS_LOG_FOLDER_UNUSABLE), {m_folder, why});
}

bool CLogFolder::WriteFile(const std::string& path, const std::string& bytes) {
  if (const DWORD error = GivenUpError(); error != ERROR_SUCCESS) return plat::Fail(error);
  // The temporary file sits beside the log, under the log's name with a mark of this process.
  const std::string temporary = path + ".~" + std::to_string(::getpid()) + ".tmp";
  if (fs::WriteWholeFile(temporary, bytes) && fs::MoveFile(temporary, path, true)) return true;
  const DWORD error = plat::GetLastError();
  NoteFailure(error);
  // A server that no longer answers is not asked again; its agent removes what it began.
  if (!IsUnanswered(error)) fs::DeleteFile(temporary);
  return plat::Fail(error);
}

BOOL CPageLog::AutoSave() {
  std::string path = AutoSavePath();
  if (path.empty()) return plat::Fail(ERROR_INVALID_NAME);
  return SaveToFile(path);
}

std::string CPageLog::LevelText(int level) {
  switch (level) {
    case kInfo: return "INFO";
    case kNotice: return "NOTICE";
    case kError: return "ERROR";
    case kReport: return "REPORT";
    default: return {};
  }
}

int CPageLog::LevelIcon(int level) {
  switch (level) {
    case kInfo: return 14;
    case kError: return 15;
    case kReport: return 18;
    default: return 16;
  }
}

int CPageLog::IconOfLevelText(const std::string& text) {
  for (int level : {kInfo, kNotice, kError, kReport}) {
    if (cp932::EqualsNoCase(text, LevelText(level))) return LevelIcon(level);
  }
  return -1;
}
