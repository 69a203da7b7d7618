#pragma once
// Runs a console frame's modal loop with test steps: the steps run one after another once the
// loop is running, each after the events of the step before; a safety stop ends a console that
// hangs (the test fails).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>

#include "console/console_app.h"
#include "console/copy_frame.h"
#include "console/frame_view.h"
#include "platform/gui/message_box.h"
#include "platform/registry.h"
#include "tests/support/window_context.h"

namespace testenv {
inline int RunConsoleSteps(CCopyFrame& frame, std::vector<std::function<void()>> steps,
                           const std::function<void()>& onHang = {}, int limitMs = 60000) {
  auto next = std::make_shared<std::function<void(std::size_t)>>();
  *next = [steps, next](std::size_t i) {
    if (i >= steps.size()) return;
    steps[i]();
    wxTheApp->CallAfter([next, i] { (*next)(i + 1); });
  };
  wxTheApp->CallAfter([next] { (*next)(0); });
  wxTimer safety;
  safety.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ADD_FAILURE() << "the console did not end";
    if (onHang) onHang();
    frame.EndDialog(-99);
  });
  safety.StartOnce(limitMs);
  return frame.DoModal();
}

// Empties the console's settings key (its placement, view state and recent profiles).
inline void ClearConsoleSettings() {
  plat::reg::Key root;
  if (root.Open(plat::reg::Root::CurrentUser, "Software\\Brontel") == ERROR_SUCCESS) root.DeleteTree("");
}

// A console frame over the console view, on an empty settings key; its message boxes are
// recorded and answered with the fixture's answer.
class ConsoleFrameTest : public ::testing::Test {
 protected:
  explicit ConsoleFrameTest(int boxAnswer) : m_boxAnswer(boxAnswer) {}
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    ClearConsoleSettings();
    frame = new CCopyFrame(nullptr, CreateConsoleView(context));
    hook = plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long) {
      boxes.push_back(text);
      return m_boxAnswer;
    });
  }
  void TearDown() override {
    plat::gui::SetMessageBoxHook(hook);
    delete frame;
  }
  // Runs the console; the steps run one after another once its loop is running.
  int Run(std::vector<std::function<void()>> steps) { return RunConsoleSteps(*frame, std::move(steps)); }

  // The context the view's profile pages are made with (a fixture may replace parts before SetUp).
  CProfileContext context = WindowContext();
  CCopyFrame* frame = nullptr;
  std::vector<std::string> boxes;
  plat::gui::MessageBoxHook hook;

 private:
  int m_boxAnswer;
};
}  // namespace testenv
