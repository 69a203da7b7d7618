/*
 * Tests the delete-confirmation dialog by running it modally and reading its controls while it is
 * open. RunDialog queues a call that runs inside DoModal's event loop once the dialog exists. That
 * call copies what the controls show into a Seen record, then lets the case's action end the
 * dialog. A CountingHook checks that a dialog given no names never becomes modal at all. Names go
 * in as code page 932 text and are compared as UTF-8 wxStrings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "console/delete_items_dlg.h"
#include "platform/cp932.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"

namespace {
using testenv::Cp932;
// Builds a wxString from a UTF-8 literal, so Japanese source text compares equal to what the
// controls return.
wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

// Counts the modal dialogs shown.
class CountingHook : public wxModalDialogHook {
 public:
  int shown = 0;
  // Returning wxID_NONE lets the dialog run as usual, so the hook only counts.
  int Enter(wxDialog*) override {
    ++shown;
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};

// What the dialog showed, read while it is open.
struct Seen {
  bool editShown = false, listShown = false;
  wxString edit, note, caption;
  std::vector<wxString> list;
  int height = 0;
  bool deleteIsDefault = false;
};

// Runs the dialog; look reads it, then act ends it.
int RunDialog(CDeleteItemsDlg& dlg, Seen& seen, std::function<void(wxDialog*)> act) {
  // Capturing dlg and seen by reference holds because RunDialog stays blocked in DoModal until
  // this call has ended the dialog.
  wxTheApp->CallAfter([&dlg, &seen, act] {
    wxDialog* w = dlg.GetWindow();
    // A failing ASSERT here only returns from the lambda, so the later reads are skipped and the
    // fallback EndModal never runs.
    ASSERT_NE(w, nullptr);
    auto* edit = static_cast<wxTextCtrl*>(w->FindWindow(1059));
    auto* list = static_cast<wxListBox*>(w->FindWindow(1058));
    seen.editShown = edit->IsShown();
    seen.listShown = list->IsShown();
    seen.edit = edit->GetValue();
    seen.note = w->FindWindow(1069)->GetLabel();
    seen.caption = w->GetTitle();
    for (unsigned i = 0; i < list->GetCount(); ++i) seen.list.push_back(list->GetString(i));
    seen.height = w->GetSize().y;
    auto* def = dynamic_cast<wxButton*>(w->GetDefaultItem());
    // Counts as the delete default only when the default button is the OK button and its label is
    // exactly 削除(&D).
    seen.deleteIsDefault = def && def->GetId() == wxID_OK && def->GetLabel() == U("削除(&D)");
    act(w);
    // If the action left the dialog open, it is ended with -99 so DoModal returns and the case
    // fails on that result instead of hanging.
    if (w->IsModal()) w->EndModal(-99);
  });
  return dlg.DoModal();
}

void Click(wxDialog* w, int id) {
  wxWindow* button = w->FindWindow(id);
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  // The click goes to the button's own handler with the button as its source, as a real press
  // would.
  button->GetEventHandler()->ProcessEvent(click);
}

void PressEsc(wxDialog* w) {
  // A char-hook Escape passes through the dialog's key handling, which the case expects to answer
  // IDCANCEL.
  wxKeyEvent esc(wxEVT_CHAR_HOOK);
  esc.m_keyCode = WXK_ESCAPE;
  w->ProcessWindowEvent(esc);
}

TEST(DeleteItemsDlg, WithoutNamesAnswersCancelAndShowsNothing) {
  CountingHook hook;
  hook.Register();
  CDeleteItemsDlg dlg;
  // With no names DoModal returns IDCANCEL at once, and the hook's count of 0 shows no window was
  // shown.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  hook.Unregister();
  EXPECT_EQ(hook.shown, 0);
}

TEST(DeleteItemsDlg, OneNameShowsInTheFieldAndTheDialogLosesTheListArea) {
  EnsureConsoleAppStarted();  // the dialog's icon comes from the application's table
  Seen one, many;
  CDeleteItemsDlg single;
  single.AddName(Cp932("サーバー01"));
  EXPECT_EQ(RunDialog(single, one, [](wxDialog* w) {
              testenv::SaveScreenshot("delete_items_dlg_one.png");
              Click(w, wxID_OK);
            }),
            IDOK);
  EXPECT_TRUE(one.editShown);
  EXPECT_FALSE(one.listShown);
  EXPECT_EQ(one.edit, U("サーバー01"));
  EXPECT_EQ(one.note, U("削除後は「取り消し」をすることができません。"));
  EXPECT_EQ(one.caption, U("アイテムの削除"));
  EXPECT_TRUE(one.deleteIsDefault);

  CDeleteItemsDlg several;
  for (const char* name : {"srv-c", "srv-a", "サーバーB"}) several.AddName(Cp932(name));
  EXPECT_EQ(RunDialog(several, many, [](wxDialog* w) {
              testenv::SaveScreenshot("delete_items_dlg.png");
              Click(w, wxID_CANCEL);
            }),
            IDCANCEL);
  EXPECT_FALSE(many.editShown);
  EXPECT_TRUE(many.listShown);
  EXPECT_EQ(many.list, (std::vector<wxString>{"srv-c", "srv-a", U("サーバーB")}));  // not sorted
  // The list area of the several-names dialog makes it taller than the one-name dialog.
  EXPECT_GT(many.height, one.height);
}

TEST(DeleteItemsDlg, BlankNoteAndEscape) {
  Seen seen;
  CDeleteItemsDlg dlg;
  // Clearing the note before DoModal must leave the note label empty.
  dlg.m_strNote.clear();
  dlg.AddName("a");
  dlg.AddName("b");
  int result = RunDialog(dlg, seen, [](wxDialog* w) { PressEsc(w); });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(seen.note, wxString());
}
}  // namespace
