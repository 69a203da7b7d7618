// サーバーの追加 opened by the ribbon, typed into as a person does: the share-name field has the
// focus at once, and a full path typed as the share name is taken apart into server and share,
// or refused when its server is not the one typed as the server name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "console/command_ids.h"
#include "console/copy_frame.h"
#include "resources/resource_ids.h"
#include "tests/support/console_steps.h"
#include "tests/support/desktop_input.h"
#include "tests/support/dialog_script.h"
#include "tests/support/ribbon_clicks.h"

namespace {

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

class ServerAddDesktopTest : public testenv::ConsoleFrameTest {
 protected:
  ServerAddDesktopTest() : ConsoleFrameTest(IDOK) {}
};

// The rows of the dialog's list: server and share.
std::vector<std::pair<std::string, std::string>> Rows(wxListCtrl* list) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (long row = 0; row < list->GetItemCount(); ++row)
    rows.emplace_back(Utf8(list->GetItemText(row, 0)), Utf8(list->GetItemText(row, 1)));
  return rows;
}

TEST_F(ServerAddDesktopTest, TheShareFieldHasTheFocusAndAFullPathIsTakenApart) {
  bool done = false;
  testenv::DialogScript script({[&](wxDialog* d) {
    ASSERT_TRUE(desktop::WaitUntil([d] { return d->IsShownOnScreen(); }));
    ASSERT_TRUE(desktop::Activate(d));
    auto* share = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_SHARE_NAME));
    auto* server = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_SRVLIST_SERVER_NAME));
    auto* list = dynamic_cast<wxListCtrl*>(d->FindWindow(IDC_SERVER_LIST));
    ASSERT_TRUE(share && server && list);
    EXPECT_TRUE(desktop::WaitUntil([share] { return wxWindow::FindFocus() == share; }))
        << "the focus is on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetId() : 0);
    desktop::SaveScreen("desktop_server_add_opened.png");

    // To a field by the Tab key, as a person moves through the dialog.
    auto typeInto = [](wxTextCtrl* field, const std::string& text) {
      for (int i = 0; i < 12 && wxWindow::FindFocus() != field; ++i) {
        wxWindow* before = wxWindow::FindFocus();
        desktop::Keys({"Tab"});
        desktop::WaitUntil([before] { return wxWindow::FindFocus() != before; }, 2000);
      }
      EXPECT_EQ(wxWindow::FindFocus(), field);
      desktop::Keys({"ctrl+a", "BackSpace"});
      desktop::RunProgram({"xdotool", "type", "--delay", "20", text});
      EXPECT_TRUE(desktop::WaitUntil([field, text] { return Utf8(field->GetValue()) == text; }));
    };
    // The server name left empty: the path's server becomes it.
    typeInto(share, "\\\\127.0.0.90\\data");
    desktop::Keys({"Return"});
    EXPECT_TRUE(desktop::WaitUntil([list] { return list->GetItemCount() == 1; }));
    EXPECT_EQ(Utf8(share->GetValue()), "data");
    // The same server typed as the server name too.
    typeInto(server, "S91");
    typeInto(share, "\\\\s91\\pub");
    desktop::Keys({"Return"});
    EXPECT_TRUE(desktop::WaitUntil([list] { return list->GetItemCount() == 2; }));
    // Another server: refused, nothing added.
    typeInto(server, "S92");
    typeInto(share, "\\\\127.0.0.93\\data");
    desktop::Keys({"Return"});
    EXPECT_TRUE(desktop::WaitUntil([this] { return !boxes.empty(); }));
    desktop::Settle();
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(wxWindow::FindFocus(), share);
    desktop::SaveScreen("desktop_server_add_rows.png");
    EXPECT_EQ(Rows(list), (std::vector<std::pair<std::string, std::string>>{{"127.0.0.90", "\\\\127.0.0.90\\data"},
                                                                            {"S91", "\\\\S91\\pub"}}));
    desktop::Keys({"Escape"});
    done = true;
  }});
  Run({[&] {
         ASSERT_TRUE(desktop::Activate(frame));
         ASSERT_TRUE(desktop::ClickRibbonButton(frame->GetRibbon(), ID_SERVER_ADD));
         EXPECT_TRUE(desktop::WaitUntil([&] { return done; }, 60000));
       },
       [&] { frame->PostClose(); }});
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("127.0.0.93"), std::string::npos);
}
}  // namespace
