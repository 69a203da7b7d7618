/*
 * Checks how a command line is cut into tokens and how console options are read from them. The
 * same table is run through the platform tokenizer and through CCmdLineArgs::Parse, so the two
 * must agree token for token. ParseConsoleOptions then reads the tokens: a letter option matches
 * in either case, and -p and -h take the next token as their value unless it is another option.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/cmd_line_args.h"
#include "platform/command_line_tokens.h"

namespace {
// Returns the tokens CCmdLineArgs keeps after parsing line, in order.
std::vector<std::string> Tokens(const char* line) {
  CCmdLineArgs a;
  a.Parse(line);
  std::vector<std::string> out;
  for (int i = 0; i < a.GetCount(); ++i) out.push_back(a.GetAt(i));
  return out;
}

ConsoleOptions Options(const char* line) {
  CCmdLineArgs a;
  a.Parse(line);
  return ParseConsoleOptions(a);
}
}  // namespace

// Either quote mark joins text, including in the middle of a token, and is itself dropped. A token
// that is only "" disappears, and an unclosed quote runs to the end of the line.
TEST(CmdLineSplit, Table) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  } cases[] = {
      {nullptr, {}},
      {"", {}},
      {"  \t ", {}},
      {"-p a.vrj", {"-p", "a.vrj"}},
      {"a\t\tb  c", {"a", "b", "c"}},
      {"\"C:/My Tasks/x.vrj\" -a", {"C:/My Tasks/x.vrj", "-a"}},
      {"ab'c d'e", {"abc de"}},
      {"'it\"s' x", {"it\"s", "x"}},
      {"\"a'b\"", {"a'b"}},
      {"\"\" -a", {"-a"}},
      {"-h \"\" secret", {"-h", "secret"}},
      {"\"unclosed  quote", {"unclosed  quote"}},
      // 0x95 0x5C is one character whose trail byte is no separator or quote.
      {"\x95\x5C \x83\x22x", {"\x95\x5C", "\x83\x22x"}},
      // A lead byte as the last byte is kept alone.
      {"ab \x95", {"ab", "\x95"}},
  };
  // The console and the task runner split with the one platform tokenizer.
  for (const Case& c : cases) {
    EXPECT_EQ(plat::SplitCommandLine(c.line), c.tokens) << (c.line ? c.line : "(null)");
    EXPECT_EQ(Tokens(c.line), c.tokens) << (c.line ? c.line : "(null)");
  }
}

// A second Parse replaces the earlier tokens and raw line, so the count is 1 here, not 3.
TEST(CmdLineSplit, OutOfRangeIndexGivesEmptyAndRawLineIsKept) {
  CCmdLineArgs a;
  a.Parse("-p x");
  EXPECT_EQ(a.GetAt(-1), "");
  EXPECT_EQ(a.GetAt(2), "");
  EXPECT_EQ(a.GetCmdLine(), "-p x");
  a.Parse("-e");
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(a.GetCmdLine(), "-e");
}

// "-p -a" leaves the file empty and sets autoRun. With two -p options the later one wins.
// "-pa.vrj" is no option, and a quoted "-p" still counts. An empty "" is skipped, so "-h \"\" pw"
// takes pw as the password.
TEST(CmdLineOptions, Table) {
  struct Case {
    const char* line;
    std::string taskFile, password;
    bool autoRun, hidden, exitWhenDone;
  } cases[] = {
      {"-p \"/srv/my tasks/a.vrj\" -a -e -h", "/srv/my tasks/a.vrj", "", true, true, true},
      {"-h PassWord", "", "PassWord", false, true, false},
      {"-P A.vrj -A -H -E", "A.vrj", "", true, true, true},
      {"-p -a", "", "", true, false, false},
      {"-p a.vrj -p b.vrj", "b.vrj", "", false, false, false},
      {"-p a.vrj b.vrj", "a.vrj", "", false, false, false},
      {"-e value", "", "", false, false, true},
      {"-pa.vrj", "", "", false, false, false},
      {"\"-p\" x.vrj", "x.vrj", "", false, false, false},
      {"-h \"\" pw", "", "pw", false, true, false},
      {"-h \"\" -e", "", "", false, true, true},
      {"-a now", "", "", true, false, false},
      {"", "", "", false, false, false},
  };
  for (const Case& c : cases) {
    ConsoleOptions o = Options(c.line);
    EXPECT_EQ(o.taskFile, c.taskFile) << c.line;
    EXPECT_EQ(o.password, c.password) << c.line;
    EXPECT_EQ(o.autoRun, c.autoRun) << c.line;
    EXPECT_EQ(o.hidden, c.hidden) << c.line;
    EXPECT_EQ(o.exitWhenDone, c.exitWhenDone) << c.line;
  }
}
