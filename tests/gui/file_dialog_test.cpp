#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "platform/cp932.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/message_box.h"
#include "tests/support/test_env.h"

namespace {
using testenv::Cp932;

// Answers each file dialog once it runs its modal loop: the next step may change its file name,
// then ends it. (Showing the dialog may already dispatch queued calls, so a timer looks for it.)
class FileDialogDriver : public wxModalDialogHook {
 public:
  struct Step {
    wxString fileName;  // empty: keep
    int result;
  };
  std::vector<Step> steps;
  std::vector<wxString> seenNames;
  wxString expectedDir;  // the answer also waits until the dialog's path lies in this folder

  FileDialogDriver() {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
  }
  int Enter(wxDialog* dialog) override {
    auto* fd = dynamic_cast<wxFileDialog*>(dialog);
    if (fd && fd != current_) {
      current_ = fd;
      seenNames.push_back(fd->GetFilename());
      timer_.Start(10);
    }
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    if (dialog == current_) current_ = nullptr;
  }

 private:
  // A name set into the toolkit's dialog shows in its path only once the dialog has settled, so
  // the answer waits for it.
  void Poll() {
    if (!current_ || !current_->IsModal()) return;
    if (!pending_) {
      pending_ = steps.empty() ? Step{wxString(), wxID_CANCEL} : steps.front();
      if (!steps.empty()) steps.erase(steps.begin());
    }
    if (!pending_->fileName.empty() && !current_->GetPath().EndsWith("/" + pending_->fileName) && ++waits_ < 300) {
      current_->SetFilename(pending_->fileName);
      return;
    }
    if (!expectedDir.empty() && !current_->GetPath().StartsWith(expectedDir + "/") && ++waits_ < 300) return;
    timer_.Stop();
    int result = pending_->result;
    pending_.reset();
    waits_ = 0;
    current_->EndModal(result);
  }
  std::optional<Step> pending_;
  int waits_ = 0;
  wxFileDialog* current_ = nullptr;
  wxTimer timer_;
};

class FileDialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("GSETTINGS_BACKEND", "memory", 0);  // the toolkit's file chooser keeps its settings in memory
  }
  void SetUp() override {
    dir_ = testenv::MakeTempDir("fd");
    driver_.expectedDir = wxString::FromUTF8(dir_);
    driver_.Register();
    previous_ = plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long) {
      boxes_.push_back(text);
      return answer_;
    });
  }
  void TearDown() override {
    driver_.Unregister();
    plat::gui::SetMessageBoxHook(previous_);
  }
  std::string dir_;
  FileDialogDriver driver_;
  std::vector<std::string> boxes_;
  int answer_ = IDNO;
  plat::gui::MessageBoxHook previous_;
};

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionInTheInitialFolder) {
  plat::gui::FileDialog dlg(false, "txt", "", "Text|*.txt||");
  dlg.SetInitialDir(dir_);
  dlg.SetFileName("Server");
  driver_.steps = {{wxString(), wxID_OK}};
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.GetPathName(), dir_ + "/Server.txt");
  EXPECT_EQ(dlg.GetFileName(), "Server.txt");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(FileDialogTest, SaveOverAnExistingFileAsksFirst) {
  testenv::WriteFileBytes(dir_ + "/General.ini", "x");
  plat::gui::FileDialog dlg(false, "ini");
  dlg.SetInitialDir(dir_);
  dlg.SetFileName("General");
  driver_.steps = {{wxString(), wxID_OK}, {wxString(), wxID_CANCEL}};
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);  // No: the dialog comes back, then is cancelled
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], Cp932("General.ini は既に存在します。\n上書きしますか？"));
  ASSERT_EQ(driver_.seenNames.size(), 2u);
  EXPECT_EQ(driver_.seenNames[1], "General");  // shown again with the name typed

  answer_ = IDYES;
  driver_.steps = {{wxString(), wxID_OK}};
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.GetPathName(), dir_ + "/General.ini");
}

TEST_F(FileDialogTest, ANameCodePage932CannotHoldIsRefused) {
  const wxString emoji = wxString::FromUTF8("\xF0\x9F\x98\x80");
  plat::gui::FileDialog dlg(false, "txt");
  dlg.SetInitialDir(dir_);
  dlg.SetFileName(Cp932("表"));
  driver_.steps = {{emoji, wxID_OK}, {"Server", wxID_OK}};
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(Cp932("扱えない文字")), std::string::npos);
  // The dialog came back with the refused name for the user to change.
  ASSERT_EQ(driver_.seenNames.size(), 2u);
  EXPECT_EQ(driver_.seenNames[1], emoji);
  EXPECT_EQ(dlg.GetPathName(), dir_ + "/Server.txt");
}
}  // namespace
