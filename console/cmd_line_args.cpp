/*
 * Parse keeps both the raw line and its tokens. GetAt bounds-checks each read. ParseConsoleOptions
 * walks the tokens with a one-token memory of the last option seen.
 */
#include "console/cmd_line_args.h"

#include "platform/command_line_tokens.h"
#include "platform/cp932.h"

void CCmdLineArgs::Parse(const char* line) {
  m_strCmdLine = line ? line : "";
  m_aTokens = plat::SplitCommandLine(line);
}

std::string CCmdLineArgs::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return {};
  return m_aTokens[static_cast<std::size_t>(index)];
}

ConsoleOptions ParseConsoleOptions(const CCmdLineArgs& args) {
  // Example "-P job.ini -e": the option compare ignores case, so taskFile becomes "job.ini" and
  // exitWhenDone becomes true. For "-p -a x", the -a resets the state, so taskFile stays "" and
  // autoRunValue becomes "x".
  enum class After { None, P, A, H, E } after = After::None;
  ConsoleOptions o;
  for (int i = 0; i < args.GetCount(); ++i) {
    const std::string t = args.GetAt(i);
    if (plat::cp932::EqualsNoCase(t, "-p")) {
      after = After::P;
    } else if (plat::cp932::EqualsNoCase(t, "-a")) {
      o.autoRun = true;
      after = After::A;
    } else if (plat::cp932::EqualsNoCase(t, "-h")) {
      o.hidden = true;
      after = After::H;
    } else if (plat::cp932::EqualsNoCase(t, "-e")) {
      o.exitWhenDone = true;
      after = After::E;
    } else {
      if (after == After::P) o.taskFile = t;
      if (after == After::A) o.autoRunValue = t;
      if (after == After::H) o.password = t;
      // A value is taken only by the token right after its option, so "-p a b" ignores b.
      after = After::None;
    }
  }
  return o;
}
