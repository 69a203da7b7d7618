/*
 * Drives the server-list dialog on screen in its add and edit modes, and checks what it shows,
 * which entries it refuses and what it returns. Each test gives Run a script that
 * wxTheApp->CallAfter queues, so the script runs once DoModal's loop is handling events and the
 * dialog window exists. The helpers find controls by id in the shown dialog and send button clicks
 * as command events through each control's own handler. RecordingUi answers every question with
 * yes and keeps each text it is given, so a test counts refusals by the texts held.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "platform/cp932.h"
#include "platform/string_table.h"
#include "profiles/config.h"
#include "profiles/dialog_model_window.h"
#include "profiles/server_list_dlg.h"
#include "tests/support/window_context.h"
#include "transfer/server_item.h"

namespace {
using Dlg = CServerListDlg;

struct RecordingUi : IProfileUi {
  void ShowMessage(IDialogControls*, const std::string& text, const std::string&, Icon) override { texts.push_back(text); }
  // Questions are recorded too, so texts counts them along with plain messages; answering true
  // lets any confirmation go ahead.
  bool AskYesNo(IDialogControls*, const std::string& text, const std::string&, Icon, bool) override {
    texts.push_back(text);
    return true;
  }
  // BrowseFile reports that nothing was chosen, and ConfirmDelete answers IDOK without recording
  // anything.
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override { return false; }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDOK; }
  std::vector<std::string> texts;
};

// No application object here: no images.
struct NoAppResources : IConfigAppResources {
  int GetSmallImagePos(int) const override { return -1; }
  std::string GetProfileDir() const override { return ""; }
  std::string GetLocalProfileDir() const override { return ""; }
};

class ServerListDlgWindowTest : public testing::Test {
 protected:
  // The windows' context with the test's questions and without images.
  static CProfileContext Context(IProfileUi& ui, const IConfigAppResources& resources) {
    // The context starts from the asking window context, so questions reach ui, and then takes
    // resources by address, so resources must outlive it.
    CProfileContext context = WindowContextAsking(ui);
    context.pResources = &resources;
    return context;
  }
  // Runs the dialog; the script runs inside its modal loop.
  int Run(std::function<void()> script) {
    // The script is queued rather than run at once because DoModal below has not built the dialog
    // yet; the queued call runs inside its modal loop.
    wxTheApp->CallAfter([this, script] {
      script();
      // The dialog is looked up again because the script may already have closed it with OK or
      // Cancel; if it is still modal it is cancelled, so DoModal returns and the test cannot hang.
      if (ShownDialogOf(dlg_) && ShownDialogOf(dlg_)->IsModal()) dlg_.OnCancel();
    });
    return dlg_.DoModal();
  }
  wxWindow* Control(int id) { return ShownDialogOf(dlg_)->FindWindow(id); }
  // SetValue, unlike ChangeValue, sends a text-changed event, so the dialog reacts as it would to
  // typing.
  void Type(int id, const char* utf8) { static_cast<wxTextCtrl*>(Control(id))->SetValue(wxString::FromUTF8(utf8)); }
  void Click(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    // ProcessEvent runs the handler at once, so the script can check its effect on the next line.
    event.SetEventObject(Control(id));
    Control(id)->GetEventHandler()->ProcessEvent(event);
  }
  // The account is always admin, and the password and its confirmation are typed separately so a
  // test can make them differ.
  void Fill(const char* name, const char* share, const char* password, const char* confirm) {
    Type(IDC_SRVLIST_SERVER_NAME, name);
    Type(IDC_SHARE_NAME, share);
    Type(IDC_SRVLIST_ACCOUNT, "admin");
    Type(IDC_SRVLIST_PASSWORD, password);
    Type(IDC_SRVLIST_PASSWORD_CONFIRM, confirm);
  }
  wxListCtrl* List() { return static_cast<wxListCtrl*>(Control(IDC_SERVER_LIST)); }

  NoAppResources resources_;
  RecordingUi ui_;
  // Declared after resources_ and ui_, so both exist before the dialog's context takes their
  // addresses.
  Dlg dlg_{Context(ui_, resources_)};
};

TEST_F(ServerListDlgWindowTest, AddModeWithTwoServersAndItsChecks) {
  int result = Run([this] {
    EXPECT_EQ(List()->GetColumnCount(), 3);
    EXPECT_TRUE(static_cast<wxButton*>(Control(IDC_SRVLIST_ADD))->IsShown());
    EXPECT_EQ(static_cast<wxTextCtrl*>(Control(IDC_SRVLIST_PASSWORD))->GetWindowStyle() & wxTE_PASSWORD, wxTE_PASSWORD);

    // Three refusals in a row: an empty share, a confirmation that differs only in case, and a
    // name starting with #. Each adds one text and no row.
    Fill("SRV1", "", "pw", "pw");
    Click(IDC_SRVLIST_ADD);
    Fill("SRV1", "DATA", "pw", "PW");
    Click(IDC_SRVLIST_ADD);
    Fill("#SRV1", "DATA", "pw", "pw");
    Click(IDC_SRVLIST_ADD);
    ASSERT_EQ(ui_.texts.size(), 3u);
    EXPECT_EQ(ui_.texts[0], plat::LoadString(13));
    EXPECT_EQ(ui_.texts[1], plat::LoadString(10));
    EXPECT_EQ(ui_.texts[2], plat::LoadString(50130));
    EXPECT_EQ(List()->GetItemCount(), 0);

    // After a valid add only the name box is emptied and the other fields keep their values, so
    // typing a new name is enough to add SRV2.
    Fill("SRV1", "DATA", "pw", "pw");
    Click(IDC_SRVLIST_ADD);
    EXPECT_EQ(static_cast<wxTextCtrl*>(Control(IDC_SRVLIST_SERVER_NAME))->GetValue(), "");
    Type(IDC_SRVLIST_SERVER_NAME, "SRV2");
    Click(IDC_SRVLIST_ADD);
    // srv2 differs from SRV2 only in case and is refused as a duplicate, so it adds a fourth text
    // and no row.
    Type(IDC_SRVLIST_SERVER_NAME, "srv2");
    Click(IDC_SRVLIST_ADD);
    EXPECT_EQ(ui_.texts.size(), 4u);  // the duplicate
    ASSERT_EQ(List()->GetItemCount(), 2);
    // Column 1 joins the name and the share, so SRV2 and DATA give \\SRV2\DATA.
    EXPECT_EQ(List()->GetItemText(1, 1), "\\\\SRV2\\DATA");
    EXPECT_EQ(List()->GetItemText(1, 2), "admin");
    Click(wxID_OK);
  });
  EXPECT_EQ(result, IDOK);
  // After OK the dialog holds the two added servers as results, in the order they were added.
  ASSERT_EQ(dlg_.GetResultCount(), 2);
  EXPECT_EQ(dlg_.GetResult(0)->GetShare(), "\\\\SRV1\\DATA");
  EXPECT_EQ(dlg_.GetResult(1)->GetPassword(), "pw");
}

TEST_F(ServerListDlgWindowTest, EditModeHidesTheAddControls) {
  CServerItem a, b;
  a.SetName("A");
  b.SetName("B");
  // Adding items for edit before DoModal puts the dialog in edit mode, which hides the add
  // controls and changes the title.
  dlg_.AddForEdit(&a);
  dlg_.AddForEdit(&b);
  int result = Run([this] {
    for (int id : {IDC_SRVLIST_ADD, IDC_SRVLIST_DELETE, IDC_SRVLIST_SERVER_NAME, IDC_SERVER_NAME_LABEL})
      EXPECT_FALSE(Control(id)->IsShown()) << id;
    EXPECT_EQ(ShownDialogOf(dlg_)->GetTitle(), wxString::FromUTF8("サーバーの編集"));
    EXPECT_EQ(List()->GetItemCount(), 2);
    Click(wxID_CANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  // Cancel leaves the result slots pointing at the items that were passed in.
  EXPECT_EQ(dlg_.GetResult(0), &a);
}
}  // namespace
