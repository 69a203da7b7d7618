#pragma once
// The log of one server: the lines its transfer jobs append, saved to and loaded from
// "<server>.log". The data and its rules live here without a window; the page that shows them
// is CPageLogWindow (page_log_window.h), which lends its list as the rows of FillList.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/win_types.h"

namespace plat::shares {
class ConnectionForWrite;
}

// The log folder of one run, shared by the run's server logs and its run log (any thread). It is
// made with its parents before the first log is written; a folder that cannot be made, or that
// did not answer within its timeout, is given up for the rest of the run: every later log to it
// fails at once with that reason, and nobody waits for it again.
class CLogFolder {
 public:
  explicit CLogFolder(std::string folder) : m_folder(std::move(folder)) {}
  const std::string& Path() const { return m_folder; }
  // Makes the folder and its missing parents, a folder on a share over a connection made with
  // the account given; false with the last error set (and the folder given up) when it cannot.
  bool Prepare(const std::optional<std::string>& password, const std::optional<std::string>& account);
  // ERROR_SUCCESS while the folder is used, else why it was given up.
  DWORD GivenUpError() const;
  bool Answers() const { return GivenUpError() == ERROR_SUCCESS; }
  // A log write into the folder failed: an error of a server that did not answer gives it up.
  void NoteFailure(DWORD error);
  // Writes a log file of the folder as a whole: the bytes go to a temporary file beside it that
  // then replaces the file, and a write that fails removes the temporary file, so no empty or
  // partial log is left. Fails at once, with the reason, once the folder is given up. False with
  // the last error set on failure.
  bool WriteFile(const std::string& path, const std::string& bytes);
  // An error of a server that did not answer (within its timeout) or is no longer there.
  static bool IsUnanswered(DWORD error);
  // True for the first caller only once the folder is given up: that caller names the folder
  // (UnusableText), and the logs that fail after it are not named one by one.
  bool TakeGivenUpNotice();
  // "ログ フォルダー <folder> を使用できません: <why it was given up>".
  std::string UnusableText() const;

 private:
  std::string m_folder;
  mutable std::mutex m_lock;
  DWORD m_givenUp = ERROR_SUCCESS;
  bool m_noticeTaken = false;
};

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

  // A connection for writing into a log path's share (none for a local path).
  using LogConnection = std::function<std::unique_ptr<plat::shares::ConnectionForWrite>(const std::string& path)>;
  // The automatic file as it is at a job's start; nothing when there is none, no name, or the
  // run's log folder is given up (it is not asked again).
  std::optional<plat::fs::FindData> AutoFileAtJobStart(CLogFolder& folder, const LogConnection& connect) const;
  // The automatic save at the end of a job, into the run's log folder. When another run has
  // written the file since atStart, the log goes to the first free "<server>_2.log"... beside
  // it. False with the text that says why (the path and the reason) when it was not saved.
  bool SaveAfterJob(CLogFolder& folder, const std::optional<plat::fs::FindData>& atStart, const LogConnection& connect,
                    std::string& failure);
  // The automatic save's text of the lines.
  std::string Text() const;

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
  // Held by a save from its first look at the file to its end.
  std::mutex m_saveLock;
};
