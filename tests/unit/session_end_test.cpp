// The answer to the end of the desktop session and the save prompts of the close, as tables over
// the run state, unattended runs, changed profiles and the user's answers.
#include "console/session_end.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The reply the fake gives to the save prompt. Only YesButCancelled makes SaveModifiedProfiles
// report failure, so SavedYes and NoDrop act alike here, and None marks rows where no prompt is
// put.
enum class Answer { None, SavedYes, NoDrop, YesButCancelled };

// Each public flag sets what a query returns. Each visible step (console shown, refusal with its
// string id, save prompt) is appended to seen, so a row checks both the result and the order of
// what the user would see.
class FakeHost : public ISessionEndHost {
 public:
  bool running = false, unattended = false, modified = false;
  bool passwordCancelled = false;
  Answer answer = Answer::None;
  std::vector<std::string> seen;

  bool IsRunning() const override { return running; }
  bool IsUnattended() const override { return unattended; }
  int ShowConsole() override {
    seen.push_back("show");
    // 0 models a cancelled password prompt at the console; the table then expects the end to be
    // refused with nothing asked.
    return passwordCancelled ? 0 : 1;
  }
  void ShowRefusal(UINT id) override { seen.push_back("refusal " + std::to_string(id)); }
  bool AnyProfileModified() const override { return modified; }
  bool SaveModifiedProfiles() override {
    // With no modified profile nothing is asked, so "ask" enters seen only when a save question
    // would really be put.
    if (!modified) return true;
    seen.push_back("ask");
    return answer != Answer::YesButCancelled;
  }
};

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// An unattended host decides without any visible step and allows the end only when no run is
// going. An attended running host shows the console and a refusal whose id depends on logOff. An
// idle host allows the end unless the password prompt or a save was cancelled.
TEST(SessionEndTest, DecisionTable) {
  const struct {
    const char* name;
    bool running, unattended, modified, passwordCancelled;
    Answer answer;
    BOOL logOff;
    BOOL allowed;
    const char* seen;
  } cases[] = {
      {"idle, nothing changed", false, false, false, false, Answer::None, FALSE, TRUE, "show"},
      {"idle, changed, saved", false, false, true, false, Answer::SavedYes, FALSE, TRUE, "show, ask"},
      {"idle, changed, dropped", false, false, true, false, Answer::NoDrop, TRUE, TRUE, "show, ask"},
      {"idle, changed, save cancelled", false, false, true, false, Answer::YesButCancelled, FALSE, FALSE,
       "show, ask"},
      {"shut-down during a run", true, false, true, false, Answer::SavedYes, FALSE, FALSE, "show, refusal 132"},
      {"log-off during a run", true, false, false, false, Answer::None, TRUE, FALSE, "show, refusal 133"},
      {"password prompt cancelled", false, false, true, true, Answer::SavedYes, FALSE, FALSE, "show"},
      {"unattended run", true, true, true, false, Answer::SavedYes, FALSE, FALSE, ""},
      {"unattended, between stages", false, true, true, false, Answer::SavedYes, TRUE, TRUE, ""},
  };
  for (const auto& c : cases) {
    // A fresh fake for each row, so seen never carries steps over from the previous case.
    FakeHost host;
    host.running = c.running;
    host.unattended = c.unattended;
    host.modified = c.modified;
    host.passwordCancelled = c.passwordCancelled;
    host.answer = c.answer;
    EXPECT_EQ(DecideEndSession(host, c.logOff), c.allowed) << c.name;
    EXPECT_EQ(Join(host.seen), c.seen) << c.name;
  }
}

// PromptSaveOnClose gives 1 to let the close go on and 0 to stop it. When unattended it gives 1
// without asking, even where the save would be cancelled.
TEST(SessionEndTest, ClosePromptsAskUnlessUnattendedAndStopOnAnUnsavedYes) {
  const struct {
    bool unattended, modified;
    Answer answer;
    int result;
    const char* seen;
  } cases[] = {
      {false, false, Answer::None, 1, ""},
      {false, true, Answer::SavedYes, 1, "ask"},
      {false, true, Answer::NoDrop, 1, "ask"},
      {false, true, Answer::YesButCancelled, 0, "ask"},
      {true, true, Answer::YesButCancelled, 1, ""},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.unattended = c.unattended;
    host.modified = c.modified;
    host.answer = c.answer;
    EXPECT_EQ(PromptSaveOnClose(host), c.result);
    EXPECT_EQ(Join(host.seen), c.seen);
  }
}
}  // namespace
