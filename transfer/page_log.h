#pragma once
// The log of one server: the lines its transfer jobs append, saved to and loaded from
// "<server>.log". The data and its rules live here without a window; the page that shows them
// is CPageLogWindow (page_log_window.h), which lends its list as the rows of FillList.
#include <mutex>
#include <string>
#include <vector>

#include "platform/win_types.h"

// One shown row of the log: the five fields of a line.
struct LogRow {
  std::string time;
  int level = 0;
  std::string event;
  std::string subject;
  std::string detail;
  bool operator==(const LogRow&) const = default;
};

// Where FillList and InsertRow put rows: the page's list while it is on screen.
class ILogRows {
 public:
  virtual ~ILogRows() = default;
  virtual void InsertRow(const std::string& time, int level, const std::string& event, const std::string& subject,
                         const std::string& detail) = 0;
};

class CPageLog {
 public:
  enum Level { kInfo = 0, kNotice = 1, kError = 2, kReport = 3 };
  // The tab icon of the page that shows the log.
  enum : int { kTabIcon = 17 };

  CPageLog();
  virtual ~CPageLog();
  CPageLog(const CPageLog&) = delete;
  CPageLog& operator=(const CPageLog&) = delete;

  // Writes "<log folder>/<server>.log"; 0 when the folder or the name is empty or the name
  // would leave the folder, else the result of SaveToFile.
  virtual BOOL AutoSave();
  // Writes every line with CR LF into a new file (an existing one is replaced); 1 when
  // written, 0 (last error set) when the file cannot be made or written.
  virtual BOOL SaveToFile(const std::string& path);
  virtual void SetServerName(const std::string& name);
  virtual void SetLogFolder(const std::string& folder);
  // Appends a line stamped with the current local time.
  virtual void AddLine(int level, const std::string& event, const std::string& subject,
                       const std::string& detail);
  // Adds one row per line that has at least two tabs to the attached rows (nothing without).
  virtual void FillList();
  // Appends a row to the attached rows.
  virtual void InsertRow(const std::string& time, int level, const std::string& event,
                         const std::string& subject, const std::string& detail);

  std::string GetServerName() const;
  std::string GetLogFolder() const;
  std::vector<std::string> GetLines() const;
  // The rows FillList shows for the current lines.
  std::vector<LogRow> GetRows() const;
  // Empties the line list.
  void Clear();
  // Empties the line list, then appends every line of the file unchanged (without its line
  // end). 0 with the last error set when the file cannot be read (the list stays empty).
  BOOL LoadFromFile(const std::string& path);
  // The automatic file's path, "" when there is none (see AutoSave).
  std::string AutoSavePath() const;

  // "<time>\t<level>\t<event>\t<subject>\t<detail>\t"
  static std::string FormatLine(const std::string& time, int level, const std::string& event,
                                const std::string& subject, const std::string& detail);
  // The current local time as "%m/%d %H:%M:%S".
  static std::string CurrentTime();
  // false for a line without two tabs.
  static bool ParseLine(const std::string& line, LogRow& row);
  // "INFO", "NOTICE", "ERROR", "REPORT"; "" for any other level.
  static std::string LevelText(int level);
  // Entry of the application's icon table shown for a level.
  static int LevelIcon(int level);
  // Icon entry of a level text (ignoring case), -1 for any other text.
  static int IconOfLevelText(const std::string& text);
  // True when "<name>.log" stays inside its folder: not empty, no separator, no "..", no
  // control character.
  static bool IsSafeLogName(const std::string& name);

  // The rows of the page on screen (user-interface thread); null when none is.
  void AttachRows(ILogRows* rows) { m_rows = rows; }

 private:
  ILogRows* m_rows = nullptr;
  std::string m_serverName;
  std::string m_logFolder;
  std::vector<std::string> m_lines;
  // Guards the strings above; taken last, never while another lock is taken inside it.
  mutable std::mutex m_lock;
};
