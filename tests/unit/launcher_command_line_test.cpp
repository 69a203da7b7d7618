#include <gtest/gtest.h>

#include "console/cmd_line_args.h"
#include "launcher/command_line.h"
#include "platform/cp932.h"

namespace {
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

TEST(LauncherCommandLine, RefusesTextThatCodePage932CannotHold) {
  std::string bad;
  EXPECT_FALSE(launcher::BuildCommandLine({"-p", "/srv/\xF0\x9F\x98\x80.vrj"}, &bad).has_value());
  EXPECT_EQ(bad, "/srv/\xF0\x9F\x98\x80.vrj");
}
