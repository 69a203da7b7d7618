#include "transfer/page_log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/string_table.h"
#include "platform/system_helpers.h"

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
                                CleanField(detail));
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

BOOL CPageLog::SaveToFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string data;
  for (const std::string& line : m_lines) {
    data += line;
    data += "\r\n";
  }
  // Held while writing, so that an automatic and a manual save never interleave.
  return fs::WriteWholeFile(path, data) ? TRUE : FALSE;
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
