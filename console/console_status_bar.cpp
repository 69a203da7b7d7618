/*
 * Keeps the seven parts' texts and icons, the counters and the progress state, and decides what
 * each part shows from two modes. The console mode is 0 for transfer and 1 for database; the run
 * mode is 0 while idle and 1 to 6 for a run stage. SetMode starts a stage and Reset ends it.
 * Between them IncrementFinished, ShowRunCounts and StepProgress move the counts and the progress.
 * SetConsoleMode rewrites part 0 only while idle.
 */
#include "console/console_status_bar.h"

#include <algorithm>

#include "platform/message_format.h"
#include "platform/network_user.h"
#include "platform/string_table.h"
#include "profiles/config_server.h"
#include "resources/resource_ids.h"

namespace {

// Text and icon-table entry of part 0 for the run modes 1 to 6.
struct ModeLook {
  UINT text;
  int icon;
};
// Indexed by run mode minus one: mode 1 shows IDS_SENDING with icon 11, and mode 6 shows
// IDS_CREATING_DATABASE with icon 26.
constexpr ModeLook kModes[] = {{IDS_SENDING, 11},        {IDS_RECEIVING, 9},       {IDS_CONNECTING_SERVER, 8},
                               {IDS_COUNTING_FILES, 25}, {IDS_CHECKING_INDEX, 25}, {IDS_CREATING_DATABASE, 26}};

// The commands whose tip part 1 shows.
constexpr int kTipCommands[] = {ID_SERVER_OPEN, ID_RESERVED_32776, ID_SERVER_SAVE, ID_RESERVED_32785,
                                ID_SERVER_NEW,  ID_RESERVED_32788, ID_CONFIGURE};

std::string Decimal(long long n) { return plat::FormatMessage("%1!d!", {std::int64_t{n}}); }

// The start in local time as year/month/day hours:minutes, placed into the IDS_RUN_AT string.
std::string StartTimeText(std::time_t start) {
  std::tm tm{};
  localtime_r(&start, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M", &tm);
  return plat::FormatMessage(plat::LoadString(IDS_RUN_AT), {std::string(buf)});
}
}  // namespace

CConsoleStatusBar::CConsoleStatusBar() = default;

CConsoleStatusBar::~CConsoleStatusBar() { DestroyWnd(); }

// ---- Operations ----

void CConsoleStatusBar::SetFoundCount(int count) {
  if (m_nConsoleMode == 1) SetPartText(PART_COUNT, Decimal(count));
}

void CConsoleStatusBar::UpdateServerCount() {
  if (m_nConsoleMode == 0 && m_pServerPage) SetPartText(PART_COUNT, Decimal(m_pServerPage->GetItemCount()));
}

void CConsoleStatusBar::SetServerConfig(const CConfigServer* page) { m_pServerPage = page; }

// Values other than 0 and 1 are stored without touching any part.
void CConsoleStatusBar::SetConsoleMode(int mode) {
  m_nConsoleMode = mode;
  if (mode == 1) {
    ShowKeyStatCount();
    if (m_nRunMode == 0) SetPart(PART_STATUS, plat::LoadString(IDS_DATABASE_CONSOLE), ICON_DATABASE_CONSOLE);
  } else if (mode == 0) {
    ShowFinishedCount();
    if (m_nRunMode == 0) SetPart(PART_STATUS, plat::LoadString(IDS_TRANSFER_CONSOLE), ICON_TRANSFER_CONSOLE);
  }
}

void CConsoleStatusBar::SetDatabaseConfig(std::function<int()> keyStatCount) {
  m_keyStatCount = std::move(keyStatCount);
}

std::string CConsoleStatusBar::CountdownText(long long s) {
  s = std::max(0LL, s);  // a start already due shows no negative time
  // Each unit is the remainder below the next larger one, and only the largest nonzero unit with
  // the one below it is shown. For 90061 s: days 1, hours 25-24=1, minutes 1501-1500=1, seconds 1,
  // shown as days and hours. For 3725 s: hours 1 and minutes 2.
  const long long days = s / 86400;
  const long long hours = s / 3600 - days * 24;
  const long long minutes = s / 60 - (s / 3600) * 60;
  const long long seconds = s % 60;
  if (days > 0) return plat::FormatMessage(plat::LoadString(IDS_DAYS_HOURS), {std::int64_t{days}, std::int64_t{hours}});
  if (hours > 0)
    return plat::FormatMessage(plat::LoadString(IDS_HOURS_MINUTES), {std::int64_t{hours}, std::int64_t{minutes}});
  if (minutes > 0)
    return plat::FormatMessage(plat::LoadString(IDS_MINUTES_SECONDS), {std::int64_t{minutes}, std::int64_t{seconds}});
  return plat::FormatMessage(plat::LoadString(IDS_SECONDS_LEFT), {std::int64_t{seconds}});
}

void CConsoleStatusBar::ShowCountdown(std::time_t start, std::time_t now) {
  SetPartText(PART_STATUS, StartTimeText(start) + CountdownText(static_cast<long long>(start) - now));
}

void CConsoleStatusBar::RefreshMode() { SetConsoleMode(m_nConsoleMode); }

void CConsoleStatusBar::ShowScheduledStart(std::time_t start) {
  SetPart(PART_STATUS, StartTimeText(start), ICON_SCHEDULED);
}

void CConsoleStatusBar::SetProfileItemCount(int count) { m_nProfileItemCount = count; }

void CConsoleStatusBar::ShowStopping() { SetPart(PART_STATUS, plat::LoadString(IDS_STOPPING), ICON_STOPPING); }

void CConsoleStatusBar::SetStatusText(const std::string& text) { SetPartText(PART_STATUS, text); }

void CConsoleStatusBar::SetStatusTextId(UINT id) { SetStatusText(plat::LoadString(id)); }

void CConsoleStatusBar::ResetFinishedCount() {
  m_nFinished.store(0);
  SetPartText(PART_FINISHED, Decimal(0));
}

void CConsoleStatusBar::SetFinishedText(const std::string& text) { SetPartText(PART_FINISHED, text); }

void CConsoleStatusBar::SetProfileName(const std::string& text) {
  SetPart(PART_PROFILE, text, text.empty() ? ICON_NONE : ICON_PROFILE);
}

void CConsoleStatusBar::SetConcurrencyText(const std::string& text) { SetPartText(PART_CONCURRENCY, text); }

void CConsoleStatusBar::Reset() {
  m_nProgressPos = 0;
  ApplyProgress();
  // The run mode becomes 0 before SetConsoleMode, because that method writes the console's text
  // into part 0 only while idle.
  m_nRunMode = 0;
  SetConsoleMode(m_nConsoleMode);
}

void CConsoleStatusBar::IncrementFinished() {
  // In database stages with a key-count source only the key count is refreshed, and the counter is
  // left alone. In stages 1 to 3 the counter rises, and part 3 shows it only in the transfer
  // console. Stage 4, and stages 5 and 6 without a source, change nothing.
  if (m_keyStatCount && (m_nRunMode == 5 || m_nRunMode == 6)) {
    if (m_nConsoleMode == 1) ShowKeyStatCount();
  } else if (m_nRunMode >= 1 && m_nRunMode <= 3) {
    const int finished = ++m_nFinished;
    if (m_nConsoleMode == 0) SetPartText(PART_FINISHED, Decimal(finished));
  }
}

void CConsoleStatusBar::ShowRunCounts(int progress, int finished) {
  // The position is clamped to 0..range and handed on only when it moves: with range 10, a
  // progress of 12 becomes 10.
  const int pos = std::min(std::max(0, progress), m_nProgressRange);
  if (pos != m_nProgressPos) {
    m_nProgressPos = pos;
    ApplyProgress();
  }
  if (m_keyStatCount && (m_nRunMode == 5 || m_nRunMode == 6)) {
    // exchange stores the new count and returns the old one, so the key count is shown again only
    // when finished changed.
    if (finished != m_nFinished.exchange(finished) && m_nConsoleMode == 1) ShowKeyStatCount();
  } else if (m_nRunMode >= 1 && m_nRunMode <= 3) {
    m_nFinished.store(finished);
    if (m_nConsoleMode == 0) SetPartText(PART_FINISHED, Decimal(finished));
  }
}

void CConsoleStatusBar::StepProgress() {
  // The position stops at the range, yet the bar is reapplied every time.
  if (m_nProgressPos < m_nProgressRange) ++m_nProgressPos;
  ApplyProgress();
}

void CConsoleStatusBar::SetMode(int count, int mode) {
  // Modes outside 1 to 6 leave part 0 as it was; the run mode is stored last, after the counter is
  // cleared.
  if (mode >= 1 && mode <= 6) SetPart(PART_STATUS, plat::LoadString(kModes[mode - 1].text), kModes[mode - 1].icon);
  // The whole count is the range: 65536 servers or files are not a range of 0.
  m_nProgressRange = std::max(0, count);
  m_nProgressPos = 0;
  ApplyProgress();
  m_nFinished.store(0);
  m_nRunMode = mode;
}

void CConsoleStatusBar::SetCommandTip(int commandId) {
  // Commands outside the list leave the previous tip in place; the tip belongs to part 1, the
  // progress part, so it is reapplied through ApplyProgress.
  if (std::find(std::begin(kTipCommands), std::end(kTipCommands), commandId) == std::end(kTipCommands)) return;
  std::string text = plat::LoadString(static_cast<UINT>(commandId));
  const std::size_t lineBreak = text.find('\n');  // a single-byte character, never a trail byte
  if (lineBreak != std::string::npos) text.erase(lineBreak);
  m_strCommandTip = text;
  ApplyProgress();
}

void CConsoleStatusBar::ShowFinishedCount() { SetPartText(PART_FINISHED, Decimal(m_nFinished.load())); }

void CConsoleStatusBar::ShowKeyStatCount() {
  // Without a key-count source part 3 keeps its text.
  if (m_keyStatCount) SetPartText(PART_FINISHED, Decimal(m_keyStatCount()));
}

std::optional<std::string> CConsoleStatusBar::QueryNetworkUser() const { return plat::GetNetworkUserName(); }
