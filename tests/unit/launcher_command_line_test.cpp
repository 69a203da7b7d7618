/*
 * Checks that launcher::BuildCommandLine turns an argument list into one line that CCmdLineArgs
 * splits back into the same tokens, converted to code page 932, and that ParseConsoleOptions reads
 * from that line the options the arguments meant. RoundTrip builds the line and parses it again.
 * The cases cover spaces, quotes and double-byte text. A value code page 932 cannot hold is
 * refused only when an option uses it, and the refused value and its option come back through the
 * out-parameters.
 */
#include <gtest/gtest.h>

#include "console/cmd_line_args.h"
#include "launcher/command_line.h"
#include "platform/cp932.h"

namespace {
// Parses the built line again and collects its tokens by index, so a case passes only if the
// quoting survives the parser.
std::vector<std::string> RoundTrip(const std::vector<std::string>& args) {
  auto line = launcher::BuildCommandLine(args);
  EXPECT_TRUE(line.has_value());
  CCmdLineArgs parsed;
  parsed.Parse(line->c_str());
  std::vector<std::string> out;
  for (int i = 0; i < parsed.GetCount(); ++i) out.push_back(parsed.GetAt(i));
  return out;
}
}  // namespace

TEST(LauncherCommandLine, ArgumentsComeBackAsTheSameTokens) {
  std::vector<std::vector<std::string>> cases = {
      {"-p", "/srv/tasks/a.vrj", "-a", "-e", "-h"},
      {"-p", "/srv/my tasks/a b.vrj", "-a"},
      {"-p", "/srv/x\" -e \"y.vrj"},
      {"-h", "it's"},
      {"-p", "/srv/a'b\"c d"},
      {"-p", "/srv/表ソ 予定.vrj"},
  };
  for (const auto& args : cases) {
    auto expected = args;
    // Tokens come back in code page 932, so each expected UTF-8 argument is converted the same way
    // first.
    for (auto& e : expected) e = *plat::cp932::FromUtf8(e);
    EXPECT_EQ(RoundTrip(args), expected);
  }
}

TEST(LauncherCommandLine, AQuotedPathCannotAddOptions) {
  CCmdLineArgs parsed;
  auto line = launcher::BuildCommandLine({"-p", "/x\" -h \"y"});
  parsed.Parse(line->c_str());
  ConsoleOptions o = ParseConsoleOptions(parsed);
  EXPECT_FALSE(o.hidden);
  EXPECT_EQ(o.taskFile, "/x\" -h \"y");
}

TEST(LauncherCommandLine, RefusesOnlyUsedValuesThatCodePage932CannotHold) {
  std::string bad, option;
  // The out-parameters receive the value that could not be converted and the option that uses it.
  EXPECT_FALSE(launcher::BuildCommandLine({"-p", "/srv/\xF0\x9F\x98\x80.vrj"}, &bad, &option).has_value());
  EXPECT_EQ(bad, "/srv/\xF0\x9F\x98\x80.vrj");
  EXPECT_EQ(option, "-p");
  EXPECT_FALSE(launcher::BuildCommandLine({"-a", "-H", "caf\xC3\xA9"}, &bad, &option).has_value());
  // The option is reported in lower case even when it was given as -H.
  EXPECT_EQ(option, "-h");

  // Values the console ignores are left out; the options mean what they meant.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> tokens;
  } cases[] = {
      {{"-e", "caf\xC3\xA9"}, {"-e"}},
      {{"-a", "caf\xC3\xA9", "-p", "t.vrj"}, {"-a", "-p", "t.vrj"}},
      {{"caf\xC3\xA9", "-h", "pw"}, {"-h", "pw"}},
      {{"-e", "x\xF0\x9F\x98\x80", "y"}, {"-e", "y"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundTrip(c.args), c.tokens);
    CCmdLineArgs a, b;
    a.Parse(launcher::BuildCommandLine(c.args)->c_str());
    std::string kept;
    // Joins the expected tokens with single spaces into a line that needs no quoting, so both
    // parses must give the same options.
    for (const std::string& t : c.tokens) kept += (kept.empty() ? "" : " ") + t;
    b.Parse(kept.c_str());
    const ConsoleOptions x = ParseConsoleOptions(a), y = ParseConsoleOptions(b);
    EXPECT_EQ(x.taskFile, y.taskFile);
    EXPECT_EQ(x.password, y.password);
    EXPECT_EQ(x.autoRun, y.autoRun);
    EXPECT_EQ(x.exitWhenDone, y.exitWhenDone);
  }
}
