#pragma once
// The status bar at the bottom of the console view: 7 parts (status text with an icon, the
// progress bar, the server or found-file count, the finished count, the concurrency or key
// count, the network user, the open profile). The texts, icons, counters and the progress bar's
// state live here without a window; the window is made by CreateWnd and shows them.
//
// Threads: every operation runs on the user-interface thread. The workers count their progress
// in the run control, which shows the counts here at a steady rate (ShowRunCounts); a part's
// text or the progress bar is handed to the window only when it changes.
#include <atomic>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "platform/win_types.h"
#include "resources/resource_ids.h"

class CConfigServer;
class wxWindow;

class CConsoleStatusBar {
 public:
  enum : int { kPartCount = 7 };
  // Right edge of parts 0 to 5 in client pixels; part 6 reaches the right border.
  static constexpr int kPartRightEdges[kPartCount - 1] = {300, 380, 410, 440, 470, 570};
  // Icon-table entries of part 0 outside a run, of the user and of the profile.
  enum : int {
    ICON_NONE = -1,
    ICON_TRANSFER_CONSOLE = 0,
    ICON_DATABASE_CONSOLE = 10,
    ICON_PROFILE = 20,
    ICON_STOPPING = 21,
    ICON_USER = 22,
    ICON_SCHEDULED = 23,
  };
  enum : int { PART_STATUS = 0, PART_PROGRESS = 1, PART_COUNT = 2, PART_FINISHED = 3, PART_CONCURRENCY = 4,
               PART_USER = 5, PART_PROFILE = 6 };

  CConsoleStatusBar();
  virtual ~CConsoleStatusBar();
  CConsoleStatusBar(const CConsoleStatusBar&) = delete;
  CConsoleStatusBar& operator=(const CConsoleStatusBar&) = delete;

  // ---- Operations, in slot order ----
  // Database console only: part 2 shows the count.
  virtual void SetFoundCount(int count);
  // File-transfer console only: part 2 shows the server page's number of servers.
  virtual void UpdateServerCount();
  virtual void SetServerConfig(const CConfigServer* page);
  // 0 file transfer, 1 database: part 3 and, while idle, part 0 follow the console.
  virtual void SetConsoleMode(int mode);
  // The database page's number of key statistics (empty: no database page).
  virtual void SetDatabaseConfig(std::function<int()> keyStatCount);
  // Height of part 0's rectangle; 0 while the window does not exist.
  virtual int GetHeight() const;
  // Part 0: the scheduled start and the time left before it (never less than 0 seconds).
  virtual void ShowCountdown(std::time_t start, std::time_t now);
  virtual void RefreshMode();
  virtual void ShowScheduledStart(std::time_t start);
  virtual void SetProfileItemCount(int count);
  virtual void ShowStopping();
  virtual void SetStatusText(const std::string& text);
  virtual void SetStatusTextId(UINT id);
  virtual void ResetFinishedCount();
  virtual void SetFinishedText(const std::string& text);
  // Part 6; its icon only when the text is not empty.
  virtual void SetProfileName(const std::string& text);
  virtual void SetConcurrencyText(const std::string& text);
  // Once after the window has been made: the parts, the progress bar, the console's text and
  // the network user.
  virtual void Setup();
  // The end of a run stage: progress 0, run mode 0, the console's text again.
  virtual void Reset();
  // One more finished server (run modes 1 to 3) or a new key count (database run modes 5, 6).
  virtual void IncrementFinished();
  virtual void StepProgress();
  // A run's counts as they are now: the progress position (started servers or files) and the
  // finished servers (run modes 1 to 3; in database run modes 5 and 6 a change of finished
  // shows the key count again).
  virtual void ShowRunCounts(int progress, int finished);
  // Stores the run mode only.
  void SetRunMode(int mode) { m_nRunMode = mode; }
  // The start of a run stage: part 0 shows the mode (1 to 6), the progress range becomes 0 to
  // count, the finished counter 0.
  virtual void SetMode(int count, int mode);
  // The tip of part 1 for the commands that have one (the first line of the command's string).
  void SetCommandTip(int commandId);

  // ---- The window ----
  // Makes the status bar as a child of parent; false when it cannot be made.
  bool CreateWnd(wxWindow* parent, int id);
  void DestroyWnd();
  wxWindow* GetWnd() const;
  // Height the view keeps for the bar (its window's height; 0 without a window).
  int GetWindowHeight() const;

  // ---- What the parts show ----
  const std::string& GetPartText(int part) const { return m_parts[part].text; }
  int GetPartIcon(int part) const { return m_parts[part].icon; }
  int GetConsoleMode() const { return m_nConsoleMode; }
  int GetRunMode() const { return m_nRunMode; }
  int GetProfileItemCount() const { return m_nProfileItemCount; }
  int GetFinishedCount() const { return m_nFinished.load(); }
  int GetProgressRange() const { return m_nProgressRange; }
  int GetProgressPos() const { return m_nProgressPos; }
  const std::string& GetCommandTip() const { return m_strCommandTip; }

  // The remainder text of a countdown of s seconds, "(1日と1時間後)" and so on.
  static std::string CountdownText(long long seconds);

 protected:
  // The network provider's user name (code page 932); nullopt when it is unavailable.
  virtual std::optional<std::string> QueryNetworkUser() const;

 private:
  class Window;
  struct Part {
    std::string text;
    int icon = ICON_NONE;
  };
  void SetPart(int part, const std::string& text, int icon);
  void SetPartText(int part, const std::string& text) { SetPart(part, text, m_parts[part].icon); }
  void ShowFinishedCount();
  void ShowKeyStatCount();
  void ApplyProgress();
  // Widths of the window's parts: the fixed parts, the profile's path whole, the status text in
  // the rest.
  void PartWidths(int* widths) const;
  // The parts' widths given to the window when they changed (its size, the status text, the profile).
  void ApplyPartWidths();

  int m_nConsoleMode = 0;
  std::function<int()> m_keyStatCount;
  const CConfigServer* m_pServerPage = nullptr;
  int m_nRunMode = 0;
  int m_nProfileItemCount = 0;
  std::atomic<int> m_nFinished{0};
  int m_nProgressRange = 0;
  int m_nProgressPos = 0;
  std::string m_strCommandTip;
  Part m_parts[kPartCount];
  Window* m_pWindow = nullptr;
};
