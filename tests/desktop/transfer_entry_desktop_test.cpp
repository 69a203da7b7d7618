// 転送するファイル with its details shown by a click on 詳細, under a window manager: every control of
// the two groups lies inside its group above the lower border, and the note on wildcards shows
// whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "console/console_app.h"
#include "platform/dialog_texts.h"
#include "platform/gui/message_box.h"
#include "profiles/config_dest.h"
#include "resources/resource_ids.h"
#include "tests/support/desktop_input.h"
#include "tests/support/dialog_script.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"

namespace {

std::string Describe(wxWindow* w) {
  const wxRect r = w->GetScreenRect();
  return std::string(w->GetLabel().utf8_str()) + " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
         std::to_string(r.width) + "x" + std::to_string(r.height);
}

TEST(TransferEntryOnTheDesktop, TheDetailsShowWholeInsideTheirGroups) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  auto previous = plat::gui::SetMessageBoxHook([](wxWindow*, const std::string&, const std::string&, long style) {
    return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  });
  std::vector<std::string> faults;
  int groups = 0;
  bool noteSeen = false;
  testenv::DialogScript script({[&](wxDialog* d) {
    desktop::WaitUntil([d] { return d->IsShownOnScreen(); });
    desktop::Activate(d);
    auto* details = dynamic_cast<wxCheckBox*>(d->FindWindow(IDC_ENTRY_DETAILS));
    if (details == nullptr) {
      faults.push_back("no 詳細 box");
      d->EndModal(wxID_CANCEL);
      return;
    }
    desktop::ClickAt(details, wxPoint(8, details->GetSize().y / 2));
    desktop::WaitUntil([details] { return details->GetValue(); });
    // The toolkit sizes the shown parts, and the window manager the grown dialog.
    wxSize last;
    desktop::WaitUntil(
        [&] {
          desktop::Settle();
          const bool same = d->GetSize() == last;
          last = d->GetSize();
          return same;
        },
        5000);
    desktop::SaveScreen("desktop_transfer_entry_details.png");
    const wxString note = wxString::FromUTF8(plat::DialogText(IDD_TRANSFER_FILE_ITEM, IDT_NOTE));
    for (wxWindow* child : d->GetChildren()) {
      auto* box = dynamic_cast<wxStaticBox*>(child);
      if (box == nullptr || !box->IsShown()) continue;
      ++groups;
      // Inside the group, clear of its frame: a few pixels between each control and the border.
      const wxRect frame = box->GetScreenRect();
      for (wxWindow* control : box->GetChildren()) {
        if (!control->IsShown()) continue;
        const wxRect r = control->GetScreenRect();
        if (r.x < frame.x + 3 || r.GetRight() > frame.GetRight() - 3 || r.GetBottom() > frame.GetBottom() - 3)
          faults.push_back(Describe(control) + " reaches the border of " + Describe(box));
        if (auto* text = dynamic_cast<wxStaticText*>(control); text && text->GetLabel() == note) {
          noteSeen = true;
          const wxSize best = text->GetBestSize();
          if (r.width < best.x || r.height < best.y)
            faults.push_back(Describe(control) + " is smaller than its text " + std::to_string(best.x) + "x" +
                             std::to_string(best.y));
        }
      }
    }
    desktop::Keys({"Escape"});
  }});
  CConfigDest transfer{WindowContext()};
  transfer.OnButtonAdd();
  plat::gui::SetMessageBoxHook(previous);
  EXPECT_EQ(groups, 2);
  EXPECT_TRUE(noteSeen);
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}
}  // namespace
