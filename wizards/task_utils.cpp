/*
 * Helpers for the scheduling wizards. The text helpers treat strings as CP932: they convert
 * between CP932 and wide text through UTF-8, trim blanks at both ends one character at a time, and
 * read date and time fields into a TASK_TRIGGER. Other helpers build combo entries from the string
 * table, format the thread's last error, spawn a program without a shell, quote arguments, and map
 * scheduler failures to hint texts. RunCommandAndWait reports a failed start through
 * FormatLastError by first storing its error code as the last error. CWaitCursor pairs a
 * busy-cursor begin with its end through m_shown.
 */
#include "wizards/task_utils.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <wx/app.h>
#include <wx/ctrlsub.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "console/cmd_line_args.h"
#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "platform/system_messages.h"
#include "platform/task_scheduler.h"
#include "resources/resource_ids.h"

// posix_spawnp takes the environment to pass on explicitly, so the child receives this process's
// current environment.
extern char** environ;

namespace {
// Length of the blank run that starts at p (0 when none).
std::size_t BlankAt(const char* p) {
  // p[1] is read only after p[0] matched a non-terminator character, so the scan never reads past
  // the string's end.
  if (p[0] == ' ') return 1;
  if (static_cast<unsigned char>(p[0]) == 0x81 && static_cast<unsigned char>(p[1]) == 0x40) return 2;
  if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) return 2;
  return 0;
}

// Fields of text split at sep, empty fields skipped.
std::vector<std::string> Fields(const std::string& text, char sep) {
  // Example: "2//3" with '/' gives {"2","3"}; an empty text or one made only of separators gives
  // an empty vector.
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == sep) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// atoi yields 0 for a non-numeric field and stops at the first non-digit, so "12x" gives 12.
WORD Number(const std::string& field) { return static_cast<WORD>(std::atoi(field.c_str())); }
}  // namespace

std::wstring AnsiToWide(const std::string& text) {
  // Both steps must succeed; a CP932 sequence that does not decode gives an empty result rather
  // than partial text.
  auto utf8 = plat::cp932::ToUtf8(text);
  std::wstring wide;
  if (!utf8 || !plat::WideFromUtf8(*utf8, &wide)) return {};
  return wide;
}

std::string WideToAnsi(const std::wstring& text) {
  std::string utf8;
  if (!plat::Utf8FromWide(text, &utf8)) return {};
  auto cp = plat::cp932::FromUtf8(utf8);
  return cp ? *cp : std::string();
}

const char* SkipBlanks(const char* p) {
  while (std::size_t n = BlankAt(p)) p += n;
  return p;
}

void TrimSpaces(std::string& text) {
  // Leading blanks are removed with the same byte-wise scan SkipBlanks uses.
  text.erase(0, static_cast<std::size_t>(SkipBlanks(text.c_str()) - text.c_str()));
  // The end: the same scan over the characters taken from the back, double-byte ones whole.
  std::vector<std::size_t> starts;
  // Character starts are recorded from the front because a trail byte and the byte after it could
  // otherwise be read from the back as a blank pair. A lead byte at the very end stays a one-byte
  // character.
  for (std::size_t i = 0; i < text.size(); ++i) {
    starts.push_back(i);
    if (plat::cp932::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
  }
  auto charAt = [&](std::size_t k) {
    std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    return text.substr(starts[k], end - starts[k]);
  };
  // n counts the characters kept. Example: "ab\r\n" gives starts {0,1,2,3}; the last two form an
  // LF after a CR, so n becomes 2 and the text is cut at starts[2] = 2, leaving "ab". A lone
  // trailing "\n" stops the scan.
  std::size_t n = starts.size();
  while (n > 0) {
    const std::string last = charAt(n - 1);
    if (last == " " || last == "\x81\x40") {
      n -= 1;
    } else if (n >= 2 && ((last == "\n" && charAt(n - 2) == "\r") || (last == "\r" && charAt(n - 2) == "\n"))) {
      n -= 2;
    } else {
      break;
    }
  }
  // When n is 0 the cut is at starts[0] = 0, which empties the text. When nothing was trimmed, the
  // size is kept.
  text.resize(n < starts.size() ? starts[n] : text.size());
}

void AddComboItem(wxItemContainer* combo, unsigned id, std::uintptr_t itemData) {
  // The item data is carried as the entry's client-data pointer value, not as an object.
  combo->Append(plat::gui::ToWx(plat::LoadString(id)), reinterpret_cast<void*>(itemData));
}

void ParseBeginDate(TASK_TRIGGER& trigger, const std::string& text) {
  const std::vector<std::string> f = Fields(text, '/');
  WORD* members[3] = {&trigger.wBeginYear, &trigger.wBeginMonth, &trigger.wBeginDay};
  // Only as many members as there are fields are set, and extra fields are ignored. Example:
  // "2//3" sets the year to 2 and the month to 3, and leaves the day as it was.
  for (std::size_t i = 0; i < 3 && i < f.size(); ++i) *members[i] = Number(f[i]);
}

void ParseStartTime(TASK_TRIGGER& trigger, const std::string& text) {
  const std::vector<std::string> f = Fields(text, ':');
  WORD* members[2] = {&trigger.wStartHour, &trigger.wStartMinute};
  for (std::size_t i = 0; i < 2 && i < f.size(); ++i) *members[i] = Number(f[i]);
}

std::string WorkstationUserName() {
  // The buffer is zero-filled and one byte is withheld from gethostname, so the name stays
  // terminated even when it is cut.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  const std::string user = plat::CurrentUserName();
  auto full = plat::cp932::FromUtf8(std::string(host) + "\\" + user);
  // The combined name is used only when a host name was read, the whole name converts to CP932,
  // and the result has at most 64 bytes.
  if (host[0] && full && full->size() <= 64) return *full;
  auto alone = plat::cp932::FromUtf8(user);
  return alone ? *alone : std::string();
}

void FormatLastError(std::string& out) {
  const DWORD code = plat::GetLastError();
  std::string text = plat::SystemMessageText(code);
  // A system text gets a CR LF appended; the string-table fallback does not. Example: code 5 with
  // text T gives "[00005]:T\r\n".
  if (text.empty())
    text = plat::LoadString(IDS_NO_ERROR_TEXT);
  else
    text += "\r\n";
  out = plat::StringPrintf("[%05d]:%s", static_cast<int>(code), text.c_str());
}

bool RunCommandAndWait(const std::string& commandLine) {
  CCmdLineArgs args;
  args.Parse(commandLine.c_str());
  std::vector<std::string> argv;
  // An empty command line fails as a missing file; the loop stops at the first argument that has
  // no UTF-8 form.
  DWORD error = args.GetCount() == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
  for (int i = 0; i < args.GetCount() && error == ERROR_SUCCESS; ++i) {
    auto utf8 = plat::cp932::ToUtf8(args.GetAt(i));
    if (utf8)
      argv.push_back(*utf8);
    else
      error = ERROR_NO_UNICODE_TRANSLATION;
  }
  pid_t pid = -1;
  if (error == ERROR_SUCCESS) {
    // ptrs points into argv's strings, so argv must stay unchanged until the spawn returns.
    std::vector<char*> ptrs;
    for (std::string& a : argv) ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    // The program inherits no open file of ours beyond the standard three.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    // posix_spawnp looks up ptrs[0] on PATH; its nonzero return is an errno value, which is mapped
    // to the platform error code.
    int rc = posix_spawnp(&pid, ptrs[0], &fa, nullptr, ptrs.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) error = plat::ErrorFromErrno(rc);
  }
  if (error != ERROR_SUCCESS) {
    // FormatLastError reads the thread's last error, so the code is stored there first.
    plat::SetLastError(error);
    std::string text;
    FormatLastError(text);
    plat::gui::MessageBox(nullptr, text, g_strAppTitle, MB_OK | MB_ICONWARNING);
    return false;
  }
  // The user-interface thread only checks the process and sleeps: the wizard takes no input.
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // With WNOHANG, 0 means the child still runs. The loop ends when the child is reaped or
    // waitpid fails for any reason but an interrupt, and polls every 100 ms.
    if (r == pid || (r < 0 && errno != EINTR)) break;
    usleep(100 * 1000);
  }
  return true;
}

std::string QuoteArgument(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A double-byte character is copied whole, so a trail byte equal to '"' is not escaped.
    if (plat::cp932::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
      out += c;
      out += text[++i];
    } else if (c == '"') {
      out += "\"'\"'\"";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

CWaitCursor::CWaitCursor() {
  // The busy cursor is begun only on the main thread of a running application, and m_shown lets
  // the destructor end exactly what was begun.
  if (wxTheApp && wxThread::IsMain()) {
    wxBeginBusyCursor();
    m_shown = true;
  }
}

CWaitCursor::~CWaitCursor() {
  if (m_shown) wxEndBusyCursor();
}

std::string TaskFailureHint(HRESULT hr) {
  if (hr == SCHED_E_ACCOUNT_NAME_NOT_FOUND) {
    auto user = plat::cp932::FromUtf8(plat::CurrentUserName());
    // When the user name has no CP932 form, "?" is put into the message in its place.
    return plat::FormatMessage(plat::LoadString(IDS_TASK_USER_ONLY), {user ? *user : std::string("?")});
  }
  if (hr == SCHED_E_SERVICE_NOT_RUNNING || hr == SCHED_E_SERVICE_NOT_INSTALLED) return plat::LoadString(IDS_CRON_UNAVAILABLE);
  // Any other HRESULT, including success, gives an empty hint.
  if (hr == kTaskStoreBusy) return plat::LoadString(IDS_TASK_STORE_BUSY);
  return {};
}
