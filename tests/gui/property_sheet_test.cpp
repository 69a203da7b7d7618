/*
 * Tests the property sheet and the wizard sheet by comparing the exact order of page hooks each
 * run produces. Every RecordingPage writes "name:hook" into one vector that the fixture owns, and
 * the tests check that vector against an expected list. RunScripted queues a script that runs
 * inside DoModal's modal loop, so each script presses buttons on a live sheet and reads its state
 * before the sheet ends. The tests cover pages made only when first shown, skipping, jumping and
 * staying in the wizard, the button states, who is told of OK or Cancel, moving a page to a second
 * sheet, and a modal sheet inside another event loop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/cp932.h"
#include "tests/support/gui_screenshot.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/wizard_sheet.h"
#include "tests/support/test_env.h"

using plat::gui::PropertyPage;
using plat::gui::PropertySheet;
using plat::gui::WizardSheet;

namespace {
using testenv::Cp932;

// A page that records every hook into a shared log ("name:hook") and answers as told.
class RecordingPage : public PropertyPage {
 public:
  // The log is held by reference, so it must outlive the page. The title joins the CP932 prefix
  // and the name, so page "0" gets the title "ページ0" that the wizard test reads back.
  RecordingPage(std::vector<std::string>& log, std::string name, unsigned templateId)
      : PropertyPage(templateId), log_(log), name_(std::move(name)) {
    SetTitle(Cp932("ページ") + name_);
  }
  // When false, OnSetActive refuses, and the wizard then passes over this page in either
  // direction.
  bool acceptActivation = true;
  // When true, OnKillActive fails, which keeps this page active against Next or a tab click.
  bool keepOnKillActive = false;
  bool refuseCancel = false;
  // kWizardGoOn moves on, kWizardStay keeps the page, and a template id such as 302 jumps straight
  // to that page.
  long nextResult = plat::gui::kWizardGoOn;
  long backResult = plat::gui::kWizardGoOn;
  bool finishResult = true;
  // These flags reach the sheet only from OnSetActive, and only inside a wizard.
  unsigned buttons = PSWIZB_BACK | PSWIZB_NEXT;
  // Counts OnInitDialog calls; a page shown in two sheets reaches 2.
  int inits = 0;

  // "make" in the log marks the moment the sheet first builds this page's window, which the tests
  // use to show that pages are made lazily.
  void CreateControls(wxWindow* parent) override {
    Log("make");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(parent, wxID_ANY, wxString::FromUTF8("名前(&N) : ") + name_), 0, wxALL, 5);
    sizer->Add(new wxTextCtrl(parent, 1063, wxString::FromUTF8("サーバー")), 0, wxEXPAND | wxALL, 5);
    parent->SetSizer(sizer);
  }
  bool OnInitDialog() override {
    ++inits;
    Log("init");
    return PropertyPage::OnInitDialog();
  }
  bool OnSetActive() override {
    Log("active");
    if (IsInWizard()) SetWizardButtons(buttons);
    // "active" is logged even on a refusal, so a skipped page still leaves an entry, as "1:active"
    // does in the first wizard test.
    return acceptActivation && PropertyPage::OnSetActive();
  }
  bool OnKillActive() override {
    Log("kill");
    // Because of the short-circuit, the base hook runs only when the page lets go.
    return !keepOnKillActive && PropertyPage::OnKillActive();
  }
  void OnOK() override { Log("ok"); }
  bool OnQueryCancel() override {
    Log("query");
    return !refuseCancel;
  }
  void OnCancel() override { Log("cancel"); }
  long OnWizardNext() override {
    Log("next");
    return nextResult;
  }
  long OnWizardBack() override {
    Log("back");
    return backResult;
  }
  bool OnWizardFinish() override {
    Log("finish");
    return finishResult;
  }

 private:
  // Entries read like "2:finish".
  void Log(const char* what) { log_.push_back(name_ + ":" + what); }
  std::vector<std::string>& log_;
  std::string name_;
};

// Shows the sheet; script runs inside its modal loop. A sheet the script leaves open ends with -99.
int RunScripted(PropertySheet& sheet, std::function<void()> script) {
  // The lambda runs only once DoModal's loop dispatches pending calls. The script is copied into
  // it, but the sheet is captured by reference. If the script leaves the window open,
  // EndDialog(-99) ends it, so a stuck test fails on -99 instead of hanging.
  wxTheApp->CallAfter([&sheet, script] {
    script();
    if (sheet.GetWindow()) sheet.EndDialog(-99);
  });
  return sheet.DoModal();
}

class WizardTest : public testing::Test {
 protected:
  WizardTest() : sheet_(Cp932("ウィザード")) {
    // Order of adding gives the indices: p0 is 0, p1 is 1, p2 is 2.
    for (auto* p : {&p0_, &p1_, &p2_}) sheet_.AddPage(p);
  }
  std::vector<std::string> log_;
  // log_ is declared before the pages and the pages before sheet_, so the pages' log references
  // are valid. Members are destroyed in reverse order, so the sheet goes before the pages it
  // holds.
  RecordingPage p0_{log_, "0", 300}, p1_{log_, "1", 301}, p2_{log_, "2", 302};
  WizardSheet sheet_;
};

// Trace: Next asks page 0 and makes page 1, which refuses, so page 2 becomes active. Back asks 1
// again, which refuses again, and lands on 0. Cancel queries only the active page, then cancels
// each made page in index order.
TEST_F(WizardTest, RefusingPageIsSkippedBothWaysAndCancelReachesEveryMadePage) {
  p1_.acceptActivation = false;
  std::vector<std::string> at;
  int result = RunScripted(sheet_, [&] {
    at.push_back(std::to_string(sheet_.GetActiveIndex()));
    // Page 1 is not built before it is first shown.
    EXPECT_EQ(p1_.GetWindow(), nullptr);
    sheet_.PressButton(PSBTN_NEXT);
    at.push_back(std::to_string(sheet_.GetActiveIndex()));
    sheet_.PressButton(PSBTN_BACK);
    at.push_back(std::to_string(sheet_.GetActiveIndex()));
    sheet_.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(at, (std::vector<std::string>{"0", "2", "0"}));
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "0:make", "0:init", "0:active",                                  // start
                      "0:next", "0:kill", "1:make", "1:init", "1:active", "2:make",  // Next
                      "2:init", "2:active",                                            //
                      "2:back", "2:kill", "1:active", "0:active",                      // Back
                      "0:query", "0:cancel", "1:cancel", "2:cancel"}));                // Cancel
  // Windows go with the sheet; the pages stay.
  EXPECT_EQ(p0_.GetWindow(), nullptr);
  // Ending the modal loop leaves each page attached to its sheet.
  EXPECT_EQ(p0_.GetSheet(), &sheet_);
}

TEST_F(WizardTest, NextStaysOrJumpsAndFinishEndsOnlyWhenThePageAgrees) {
  p2_.buttons = PSWIZB_BACK | PSWIZB_FINISH;
  p2_.finishResult = false;
  int result = RunScripted(sheet_, [&] {
    EXPECT_TRUE(sheet_.IsButtonEnabled(PSBTN_NEXT));
    EXPECT_FALSE(sheet_.IsButtonEnabled(PSBTN_FINISH));
    EXPECT_EQ(sheet_.GetWindowTitleUtf8(), "ページ0");

    // Staying skips OnKillActive, so the log has "0:next" twice but only one "0:kill".
    p0_.nextResult = plat::gui::kWizardStay;
    sheet_.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet_.GetActiveIndex(), 0);

    // The jump makes page 2 directly; page 1 is never made.
    p0_.nextResult = 302;  // the template id of the last page
    sheet_.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet_.GetActiveIndex(), 2);
    EXPECT_EQ(p1_.GetWindow(), nullptr);
    EXPECT_EQ(sheet_.GetWindowTitleUtf8(), "ページ2");
    EXPECT_TRUE(sheet_.IsButtonEnabled(PSBTN_FINISH));
    EXPECT_FALSE(sheet_.IsButtonEnabled(PSBTN_NEXT));  // Finish stands in its place

    // A false OnWizardFinish leaves the sheet running.
    sheet_.PressButton(PSBTN_FINISH);
    EXPECT_NE(sheet_.GetWindow(), nullptr);  // the page said no
    p2_.finishResult = true;
    sheet_.PressButton(PSBTN_FINISH);
  });
  EXPECT_EQ(result, ID_WIZFINISH);
  EXPECT_EQ(log_, (std::vector<std::string>{"0:make", "0:init", "0:active", "0:next", "0:next", "0:kill",
                                            "2:make", "2:init", "2:active", "2:finish", "2:finish"}));
}

TEST_F(WizardTest, ButtonsFollowThePageAndAPageThatKeepsItselfBlocksNext) {
  int result = RunScripted(sheet_, [&] {
    // With PSWIZB_DISABLEDFINISH every navigation button is disabled, yet Finish stays visible.
    sheet_.SetWizardButtons(PSWIZB_DISABLEDFINISH);
    EXPECT_FALSE(sheet_.IsButtonEnabled(PSBTN_BACK));
    EXPECT_FALSE(sheet_.IsButtonEnabled(PSBTN_NEXT));
    EXPECT_FALSE(sheet_.IsButtonEnabled(PSBTN_FINISH));
    EXPECT_TRUE(sheet_.GetWindow()->FindWindow(ID_WIZFINISH)->IsShown());

    p0_.keepOnKillActive = true;
    sheet_.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet_.GetActiveIndex(), 0);
    p0_.keepOnKillActive = false;
    sheet_.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet_.GetActiveIndex(), 1);
    testenv::SaveScreenshot("wizard_sheet.png");

    // A refused query cancels no page, which is why each "cancel" entry is counted once below.
    p1_.refuseCancel = true;
    sheet_.PressButton(PSBTN_CANCEL);
    EXPECT_NE(sheet_.GetWindow(), nullptr);
    p1_.refuseCancel = false;
    // Esc is Cancel.
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    sheet_.GetWindow()->ProcessWindowEvent(esc);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "0:cancel"), 1);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "1:cancel"), 1);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "2:make"), 0);
}

class PropertySheetTest : public testing::Test {
 protected:
  PropertySheetTest() : sheet_(Cp932("ファイル転送")) {
    // The title then reads "ファイル転送のプロパティ", as the first test checks.
    sheet_.SetPropertiesTitle();
    sheet_.AddPage(&a_);
    sheet_.AddPage(&b_);
  }
  std::vector<std::string> log_;
  RecordingPage a_{log_, "a", 1027}, b_{log_, "b", 1048};
  PropertySheet sheet_;
};

// Trace: SetActivePage(1) has a answer kill before b is made. OK then kills the active page b and
// calls OnOK on a, then b.
TEST_F(PropertySheetTest, PagesAreMadeWhenFirstShownAndOkReachesEveryMadePageInOrder) {
  int result = RunScripted(sheet_, [&] {
    EXPECT_EQ(sheet_.GetWindowTitleUtf8(), "ファイル転送のプロパティ");
    EXPECT_NE(a_.GetWindow(), nullptr);
    EXPECT_EQ(b_.GetWindow(), nullptr);
    EXPECT_FALSE(sheet_.IsButtonEnabled(PSBTN_NEXT));
    EXPECT_TRUE(sheet_.IsButtonEnabled(PSBTN_OK));
    EXPECT_TRUE(sheet_.SetActivePage(1));
    EXPECT_NE(b_.GetWindow(), nullptr);
    sheet_.PressButton(PSBTN_OK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:make", "a:init", "a:active", "a:kill", "b:make", "b:init",
                                            "b:active", "b:kill", "a:ok", "b:ok"}));
}

TEST_F(PropertySheetTest, OkWithOnePageShownLeavesTheOtherUnmadeAndUntold) {
  int result = RunScripted(sheet_, [&] { sheet_.PressButton(PSBTN_OK); });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:make", "a:init", "a:active", "a:kill", "a:ok"}));
}

TEST_F(PropertySheetTest, TabClickAsksThePageLeftAndCancelToCloseTurnsOkIntoClose) {
  int result = RunScripted(sheet_, [&] {
    // This relies on the page's window sitting two levels below the notebook.
    auto* book = dynamic_cast<wxNotebook*>(a_.GetWindow()->GetParent()->GetParent());
    ASSERT_NE(book, nullptr);
    a_.keepOnKillActive = true;
    book->SetSelection(1);  // as a click on the tab
    // Runs any handling that SetSelection queued before the selection is checked.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_EQ(sheet_.GetActiveIndex(), 0);
    EXPECT_EQ(b_.GetWindow(), nullptr);
    a_.keepOnKillActive = false;
    book->SetSelection(1);
    EXPECT_EQ(sheet_.GetActiveIndex(), 1);
    EXPECT_NE(b_.GetWindow(), nullptr);

    // This disables Cancel and relabels OK as "閉じる".
    b_.CancelToClose();
    EXPECT_FALSE(sheet_.IsButtonEnabled(PSBTN_CANCEL));
    EXPECT_EQ(sheet_.GetWindow()->FindWindow(wxID_OK)->GetLabel(), wxString::FromUTF8("閉じる"));
    testenv::SaveScreenshot("property_sheet.png");
    // With Cancel off, Esc closes as the renamed OK does.
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    sheet_.GetWindow()->ProcessWindowEvent(esc);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "b:ok"), 1);
}

TEST_F(PropertySheetTest, APageCanBeShownAgainInAnotherSheet) {
  EXPECT_EQ(RunScripted(sheet_, [&] { sheet_.PressButton(PSBTN_CANCEL); }), IDCANCEL);
  EXPECT_EQ(log_.back(), "a:cancel");  // b was never made, so never told
  PropertySheet other(Cp932("別のシート"));
  // Adding the page to another sheet takes it out of the first one, which drops to one page.
  other.AddPage(&a_);
  EXPECT_EQ(a_.GetSheet(), &other);
  EXPECT_EQ(sheet_.GetPageCount(), 1);
  EXPECT_EQ(RunScripted(other, [&] { other.PressButton(PSBTN_OK); }), IDOK);
  // OnInitDialog runs again each time a sheet builds the page's window.
  EXPECT_EQ(a_.inits, 2);
}

TEST(PropertySheetLoop, ShowsModallyFromAFrameThatRunsItsOwnEventLoop) {
  std::vector<std::string> log;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "console");
  frame->Show();
  // Here the frame's own loop is the outer one, so DoModal runs nested inside it.
  wxGUIEventLoop loop;
  int result = 0;
  frame->CallAfter([&] {
    RecordingPage page(log, "x", 1);
    WizardSheet wizard(Cp932("ウィザード"), frame);
    wizard.AddPage(&page);
    page.buttons = PSWIZB_FINISH;
    result = RunScripted(wizard, [&] { wizard.PressButton(PSBTN_FINISH); });
    // Run returns only after this Exit, once the wizard has finished inside the queued call.
    loop.Exit(0);
  });
  loop.Run();
  frame->Destroy();
  EXPECT_EQ(result, ID_WIZFINISH);
}
}  // namespace
