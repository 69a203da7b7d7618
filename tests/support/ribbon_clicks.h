#pragma once
// A person's click on a ribbon button of the console frame: its tab first, then the button.
#include <cstddef>

#include <wx/ribbon/page.h>

#include "console/my_ribbon_bar.h"
#include "tests/support/desktop_input.h"

namespace desktop {
inline bool ClickRibbonButton(CMyRibbonBar* ribbon, int id) {
  // Once the window manager has put the frame where it stays.
  wxRect last;
  WaitUntil(
      [&] {
        Settle();
        const wxRect now = ribbon->GetScreenRect();
        const bool same = now == last && ribbon->IsShownOnScreen();
        last = now;
        return same;
      },
      5000);
  const CMyRibbonBar::Button* button = ribbon->FindButton(id);
  if (button == nullptr) return false;
  wxWindow* page = button->bar;
  while (page && !dynamic_cast<wxRibbonPage*>(page)) page = page->GetParent();
  for (std::size_t tab = 0; tab < ribbon->GetPageCount(); ++tab) {
    if (ribbon->GetPage(static_cast<int>(tab)) != page) continue;
    const wxRect r = ribbon->GetTabRect(tab);
    if (!ClickAt(ribbon, r.GetPosition() + wxPoint(r.width / 2, r.height / 2))) return false;
    if (!WaitUntil([&] { return page->IsShownOnScreen(); })) return false;
    Settle();
  }
  const wxRect r = button->bar->GetItemRect(id);
  return ClickAt(button->bar, r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
}
}  // namespace desktop
