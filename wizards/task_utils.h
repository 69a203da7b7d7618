#pragma once
// Shared helpers of the scheduling code: text conversion for the scheduler, trimming of input,
// dates and times into a trigger record, combo-box entries from the string table, system error
// texts, and starting a program and waiting for its end.
#include <cstdint>
#include <string>

#include "platform/task_scheduler.h"
#include "platform/task_trigger.h"

class wxItemContainer;

// CP932 text to wide text and back; empty when the conversion fails.
std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);

// The first character at or after p that is no blank in the sense of TrimSpaces.
const char* SkipBlanks(const char* p);
// Removes runs of blanks, full-width blanks (0x81 0x40) and CR LF / LF CR pairs from both ends.
void TrimSpaces(std::string& text);

// Appends string id to a combo box's list and gives the new entry itemData.
void AddComboItem(wxItemContainer* combo, unsigned id, std::uintptr_t itemData);

// "yyyy/MM/dd" into wBeginYear, wBeginMonth, wBeginDay; "HH:mm" into wStartHour, wStartMinute.
// Fields are split as a tokenizer does (empty fields skipped); a missing field leaves its member.
void ParseBeginDate(TASK_TRIGGER& trigger, const std::string& text);
void ParseStartTime(TASK_TRIGGER& trigger, const std::string& text);


// The logged-on user as "computer\user" (CP932); the user alone when that does not fit in 64
// characters or cannot be written in code page 932; "" when neither can.
std::string WorkstationUserName();

// "[%05d]:%s" with the thread's last error and its system text (with its line break), or
// string 263 when the code has no text.
void FormatLastError(std::string& out);

// Starts the program of a command line (split as the console splits its own; no shell) and waits
// for its end, taking no input meanwhile. A program that cannot be started: a warning box with
// FormatLastError's text, false.
bool RunCommandAndWait(const std::string& commandLine);

// One command-line token in double quotes that the console splits back into exactly text: a
// double quote inside is written as "'"'" (closing, a quoted quote, reopening).
std::string QuoteArgument(const std::string& text);

// Extra lines of a scheduler failure for what the user can mend or wait out (another account, no
// crontab, the task store in use); "" for the others.
std::string TaskFailureHint(HRESULT hr);

// Shows the wait cursor while it lives (nothing without a running window system).
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  bool m_shown = false;
};
