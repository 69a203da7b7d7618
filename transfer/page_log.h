#pragma once
// The log of one server: the lines its transfer jobs append, saved to and loaded from
// "<server>.log". The data and its rules live here; the page window is built on demand.
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/property_page.h"
#include "platform/win_types.h"

class wxListCtrl;
class wxListEvent;

// One shown row of the log: the five fields of a line.
struct LogRow {
  std::string time;
  int level = 0;
  std::string event;
  std::string subject;
  std::string detail;
  bool operator==(const LogRow&) const = default;
};

class CPageLog : public plat::gui::PropertyPage {
 public:
  enum Level { kInfo = 0, kNotice = 1, kError = 2, kReport = 3 };
  enum : int {
    kDialogId = 1026,
    kTitleString = 87,
    kTabIcon = 17,
    IDC_LOG_LIST = 1103,
    IDC_LOG_SAVE = 1104,
    IDC_LOG_LOAD = 1105,
    IDC_LOG_CLEAR = 1106,
  };

  CPageLog();
  ~CPageLog() override;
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
  // Adds one row per line that has at least two tabs (only while the window exists).
  virtual void FillList();
  // Appends a row to the window's list.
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

  // The list control while the page is on screen, else null.
  wxListCtrl* GetListControl() const { return m_list; }

  // ---- the page on screen (user-interface thread) ----
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  void OnDestroyWindow() override;
  // Button 1106: deletes every row and empties the line list.
  void OnClear();
  // Buttons 1104 and 1105: a file dialog, then SaveToFile or a load.
  void OnSave();
  void OnLoad();
  // Double-click: one CLogInfoDlg per selected row, from the top.
  void OnDoubleClick();

 private:
  // The file dialogs of save and load.
  std::string ChooseFile(bool open);
  void ShowOpenError(const std::string& path);

  wxListCtrl* m_list = nullptr;  // control 1103
  std::string m_serverName;
  std::string m_logFolder;
  std::vector<std::string> m_lines;
  // Guards the strings above; taken last, never while another lock is taken inside it.
  mutable std::mutex m_lock;
};
