// The user interface runs in Japanese whatever the caller's locale: stock buttons, message
// boxes and the toolkit's file dialog.
#include <gtest/gtest.h>

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <functional>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/stockitem.h>
#include <wx/timer.h>
#include <wx/translation.h>

#include "platform/gui/file_dialog.h"
#include "platform/gui/message_box.h"
#include "platform/gui/ui_locale.h"
#include "platform/string_table.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"

namespace {
// Builds wxString from UTF-8 explicitly, because the tests run while the process locale is C and a
// plain char* conversion would depend on it.
wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

// Runs act on each modal dialog once its window is up (a timer looks for it).
class ModalWatcher : public wxModalDialogHook {
 public:
  // Enter records each modal dialog. The timer then calls act with it every 100 ms until act
  // returns true, which clears current_ so each dialog is acted on once. Returning false, for
  // example while the dialog is not yet shown, means act is tried again on the next tick.
  explicit ModalWatcher(std::function<bool(wxDialog*)> act) : act_(std::move(act)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      if (current_ && act_(current_)) current_ = nullptr;
    });
    Register();
  }
  ~ModalWatcher() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    current_ = dialog;
    timer_.Start(100);
    // wxID_NONE lets the dialog run normally. The hook only watches.
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    // Once the dialog has ended, ticks no longer reach it.
    if (dialog == current_) current_ = nullptr;
  }

 private:
  std::function<bool(wxDialog*)> act_;
  wxDialog* current_ = nullptr;
  wxTimer timer_;
};

// The caller's locale as a program started under LANG=C with an English LANGUAGE has it.
void ActAsAnEnglishCaller() {
  // The third argument 1 overwrites whatever the test runner's environment already holds.
  setenv("LANG", "C", 1);
  setenv("LC_ALL", "C", 1);
  setenv("LANGUAGE", "en_US:en", 1);
  std::setlocale(LC_ALL, "C");
}

class JapaneseUiTest : public testing::Test {
 protected:
  // The 0 keeps a backend the environment already chose. The in-memory GSettings backend keeps
  // settings in memory instead of writing them.
  static void SetUpTestSuite() { setenv("GSETTINGS_BACKEND", "memory", 0); }
  void SetUp() override {
    ActAsAnEnglishCaller();
    // The caller is set to English first, so a pass here shows UseJapaneseUi switching the
    // interface itself.
    ASSERT_TRUE(plat::gui::UseJapaneseUi()) << "the ja_JP.UTF-8 locale is missing (scripts/install-deps.sh)";
  }
};

TEST_F(JapaneseUiTest, StockTextsAndTheToolkitsDialogsAreJapaneseWhateverTheCallersLocale) {
  // rfind with position 0 is a prefix test: the messages locale must begin with "ja_JP".
  EXPECT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)).rfind("ja_JP", 0), 0u);
  EXPECT_EQ(wxGetTranslation("Yes"), U("はい"));
  EXPECT_EQ(wxGetTranslation("No"), U("いいえ"));
  EXPECT_EQ(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS), U("キャンセル"));
  // GTK's own texts (the file chooser's) follow the process locale, not the caller's LANGUAGE.
  EXPECT_STREQ(dgettext("gtk30", "Other Locations"), "他の場所");
}

TEST_F(JapaneseUiTest, TheStopQuestionAsksWithJapaneseYesAndNoAndItsPicture) {
  wxFrame frame(nullptr, wxID_ANY, "KORV", wxDefaultPosition, wxSize(500, 300));
  frame.Show();
  wxString yes, no;
  bool picture = false;
  ModalWatcher watcher([&](wxDialog* dialog) {
    // The dialog is entered before it is shown, so the watcher waits for the shown window before
    // reading its buttons.
    if (!dialog->IsShown()) return false;
    auto label = [dialog](int answer) {
      wxWindow* button = dialog->FindWindow(plat::gui::kButtonIdBase + answer);
      return button ? button->GetLabel() : wxString();
    };
    yes = label(IDYES);
    no = label(IDNO);
    picture = dialog->FindWindow(plat::gui::kPictureId) != nullptr;
    testenv::SaveScreenshot("japanese_stop_question.png");
    // Each button's id is kButtonIdBase plus its answer. Ending with the No id makes MessageBox
    // return IDNO.
    dialog->EndModal(plat::gui::kButtonIdBase + IDNO);
    return true;
  });
  const int answer = plat::gui::MessageBox(&frame, plat::LoadString(236), "KORV", MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(yes, U("はい(&Y)"));
  EXPECT_EQ(no, U("いいえ(&N)"));
  EXPECT_TRUE(picture);
}

TEST_F(JapaneseUiTest, TheOpenDialogIsTheToolkitsJapaneseOne) {
  const std::string dir = testenv::MakeTempDir("open");
  testenv::WriteFileBytes(dir + "/Server.txt", "x");
  bool seen = false;
  ModalWatcher watcher([&](wxDialog* dialog) {
    auto* fd = dynamic_cast<wxFileDialog*>(dialog);
    // Only the modal file dialog is handled. Any other dialog is left alone and looked at again on
    // the next tick.
    if (!fd || !fd->IsModal()) return false;
    seen = true;
    testenv::SaveScreenshot("japanese_open_dialog.png");
    fd->EndModal(wxID_CANCEL);
    return true;
  });
  // An open dialog for .txt files, started in a directory that holds one such file, so the
  // screenshot shows a listing.
  plat::gui::FileDialog open(true, "txt", "", testenv::Cp932("サーバープロファイル (*.txt)|*.txt||"));
  open.SetInitialDir(dir);
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  EXPECT_TRUE(seen);
}
}  // namespace
