// 転送するファイル with its details shown by a click on 詳細, under a window manager: every control of
// the two groups lies inside its group above the lower border, and the note on wildcards shows
// whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "console/console_app.h"
#include "platform/dialog_texts.h"
#include "platform/gui/message_box.h"
#include "platform/gui/property_sheet.h"
#include "profiles/config_dest.h"
#include "profiles/config_page_window.h"
#include "resources/resource_ids.h"
#include "tests/support/desktop_input.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/dialog_script.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"

namespace {

// Gives a window's label and its place and size on the screen, as "label at x,y wxh", so that each
// fault names what lies where.
std::string Describe(wxWindow* w) {
  const wxRect r = w->GetScreenRect();
  return std::string(w->GetLabel().utf8_str()) + " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
         std::to_string(r.width) + "x" + std::to_string(r.height);
}

TEST(TransferEntryOnTheDesktop, TheDetailsShowWholeInsideTheirGroups) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  // Every yes/no box is answered No and every other box OK, so no box waits for a person while the
  // entry dialog runs.
  auto previous = plat::gui::SetMessageBoxHook([](wxWindow*, const std::string&, const std::string&, long style) {
    return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  });
  std::vector<std::string> faults;
  int groups = 0;
  bool noteSeen = false;
  // The script's one step runs on the dialog that OnButtonAdd opens below. Without a 詳細 box it
  // records the fault and ends the dialog, so that OnButtonAdd returns.
  testenv::DialogScript script({[&](wxDialog* d) {
    desktop::WaitUntil([d] { return d->IsShownOnScreen(); });
    desktop::Activate(d);
    auto* details = dynamic_cast<wxCheckBox*>(d->FindWindow(IDC_ENTRY_DETAILS));
    if (details == nullptr) {
      faults.push_back("no 詳細 box");
      d->EndModal(wxID_CANCEL);
      return;
    }
    // The click lands 8 pixels in from the box's left edge, at half its height.
    desktop::ClickAt(details, wxPoint(8, details->GetSize().y / 2));
    desktop::WaitUntil([details] { return details->GetValue(); });
    // The toolkit sizes the shown parts, and the window manager the grown dialog.
    wxSize last;
    // Done when two readings in a row, each taken after Settle, give the same size. For example,
    // 400x300, 400x420 and 400x420 stop at the third reading, and the wait gives up after 5000 ms.
    desktop::WaitUntil(
        [&] {
          desktop::Settle();
          const bool same = d->GetSize() == last;
          last = d->GetSize();
          return same;
        },
        5000);
    desktop::SaveScreen("desktop_transfer_entry_details.png");
    // The wildcard note is found by its label, which is the dialog text the toolkit was given for
    // IDT_NOTE.
    const wxString note = wxString::FromUTF8(plat::DialogText(IDD_TRANSFER_FILE_ITEM, IDT_NOTE));
    for (wxWindow* child : d->GetChildren()) {
      auto* box = dynamic_cast<wxStaticBox*>(child);
      // Only shown group boxes are counted and checked; the test expects two once the details are
      // out.
      if (box == nullptr || !box->IsShown()) continue;
      ++groups;
      // Inside the group, clear of its frame: a few pixels between each control and the border.
      const wxRect frame = box->GetScreenRect();
      for (wxWindow* control : box->GetChildren()) {
        if (!control->IsShown()) continue;
        const wxRect r = control->GetScreenRect();
        // Each control needs a 3-pixel margin on the left, right and bottom, and its top is not
        // checked. With a frame whose right edge is 500, a control ending at 498 is a fault
        // because 498 > 497.
        if (r.x < frame.x + 3 || r.GetRight() > frame.GetRight() - 3 || r.GetBottom() > frame.GetBottom() - 3)
          faults.push_back(Describe(control) + " reaches the border of " + Describe(box));
        if (auto* text = dynamic_cast<wxStaticText*>(control); text && text->GetLabel() == note) {
          noteSeen = true;
          const wxSize best = text->GetBestSize();
          // A note narrower or lower than its best size on either axis is cut.
          if (r.width < best.x || r.height < best.y)
            faults.push_back(Describe(control) + " is smaller than its text " + std::to_string(best.x) + "x" +
                             std::to_string(best.y));
        }
      }
    }
    // Escape closes the entry dialog, and OnButtonAdd then returns to the test.
    desktop::Keys({"Escape"});
  }});
  CConfigDest transfer{WindowContext()};
  transfer.OnButtonAdd();
  // The previous hook is restored before the expectations, so a failure still leaves it in place.
  plat::gui::SetMessageBoxHook(previous);
  EXPECT_EQ(groups, 2);
  EXPECT_TRUE(noteSeen);
  // Faults are reported one by one after the dialog has closed, so each cut control shows in the
  // output.
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}
// Opened by 追加 on the transfer profile's page in its sheet, 転送するファイル opens centred over
// the sheet at the size it shows (its details folded away).
TEST(TransferEntryOnTheDesktop, OpenedFromTheSheetItIsCentredOverIt) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  auto* backdrop = new testenv::Backdrop;
  CConfigDest transfer{WindowContext()};
  plat::gui::PropertySheet sheet(74, backdrop);
  sheet.SetPropertiesTitle(true);
  sheet.AddPage(&PageOf(transfer));
  wxRect sheetRect, entryRect;
  testenv::DialogScript script({[&](wxDialog* d) {
                                  ASSERT_TRUE(desktop::WaitUntil([d] { return d->IsShownOnScreen() && d->IsActive(); }));
                                  // Moving the sheet first means a centred entry shows it was
                                  // placed over the sheet and not where the window manager put the
                                  // sheet.
                                  d->Move(300, 200);  // away from where the window manager put it
                                  // The threshold of 250 leaves 50 pixels for the frame the window
                                  // manager adds.
                                  desktop::WaitUntil([d] { return d->GetScreenPosition().x >= 250; });
                                  wxWindow* add = d->FindWindow(IDC_ITEM_ADD);
                                  ASSERT_NE(add, nullptr);
                                  desktop::Settle();
                                  ASSERT_TRUE(desktop::ClickAt(add, wxPoint(add->GetSize().x / 2, add->GetSize().y / 2)));
                                  // Waits until the entry's step has run and the entry has closed,
                                  // with the sheet active again; only then is the sheet ended.
                                  desktop::WaitUntil([&] { return script.Opened() >= 2 && d->IsActive(); });
                                  d->EndModal(wxID_CANCEL);
                                },
                                [&](wxDialog* entry) {
                                  ASSERT_TRUE(desktop::WaitUntil([entry] { return entry->IsShownOnScreen(); }));
                                  desktop::Settle();
                                  // Both rectangles are read while the entry is still open over
                                  // the sheet.
                                  sheetRect = sheet.GetWindow()->GetScreenRect();
                                  entryRect = entry->GetScreenRect();
                                  desktop::SaveScreen("desktop_transfer_entry_over_sheet.png");
                                  desktop::Keys({"Escape"});
                                }});
  sheet.DoModal();
  sheet.RemovePage(0);
  backdrop->Destroy();
  // An empty rectangle means the entry's step never ran.
  ASSERT_FALSE(entryRect.IsEmpty());
  // A sheet at 300,200 that is 600x500 has its centre at 600,450.
  const wxPoint sheetCentre(sheetRect.x + sheetRect.width / 2, sheetRect.y + sheetRect.height / 2);
  const wxPoint entryCentre(entryRect.x + entryRect.width / 2, entryRect.y + entryRect.height / 2);
  // Within a window manager's frame of the middle.
  EXPECT_LE(std::abs(entryCentre.x - sheetCentre.x), 16) << entryCentre.x << " over " << sheetCentre.x;
  EXPECT_LE(std::abs(entryCentre.y - sheetCentre.y), 16) << entryCentre.y << " over " << sheetCentre.y;
}
}  // namespace
