// A status bar narrower than its fixed parts (as while the console's frame is made, hidden or
// minimised) takes new texts and progress without handing the toolkit a negative rectangle,
// which it would refuse with a message on the standard error (the job log of a scheduled run).
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/statusbr.h>

#include "console/console_app.h"
#include "console/console_status_bar.h"
#include "tests/support/test_env.h"

namespace {

// Standard error of the process into a file while it lives; Text() what was written.
class CapturedStandardError {
 public:
  CapturedStandardError() : file_(testenv::MakeTempDir("stderr") + "/stderr.txt") {
    fflush(stderr);
    saved_ = dup(2);
    const int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~CapturedStandardError() { Restore(); }
  std::string Text() {
    Restore();
    return testenv::ReadFileBytes(file_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string file_;
  int saved_ = -1;
};

void Settle() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(20);
  }
}

TEST(StatusBarNarrow, NewTextsInATooNarrowBarAskTheToolkitForNoNegativeRectangle) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  auto* frame = new wxFrame(nullptr, wxID_ANY, "KORV", wxDefaultPosition, wxSize(400, 200));
  {
    CConsoleStatusBar bar;
    ASSERT_TRUE(bar.CreateWnd(frame, 1001));
    bar.Setup();
    frame->Show();
    bar.GetWnd()->SetSize(0, 150, 60, bar.GetHeight());  // far narrower than its fixed parts
    Settle();
    CapturedStandardError captured;
    for (int i = 0; i < 5; ++i) {
      bar.SetMode(10, 1 + i % 3);
      bar.ShowScheduledStart(1700000000 + i * 60);
      bar.StepProgress();
      Settle();
    }
    const std::string said = captured.Text();
    EXPECT_EQ(said.find("pixman"), std::string::npos) << said;
    EXPECT_EQ(said.find("Invalid rectangle"), std::string::npos) << said;
    bar.DestroyWnd();
  }
  frame->Destroy();
  Settle();
}

}  // namespace
