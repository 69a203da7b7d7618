/*
 * Computes rectangles that stay inside a display's work area and applies them to wx top-level
 * windows. KeepInside and BesideOwner are pure rectangle arithmetic, which KeepOnScreen and the
 * centring helpers use to move real windows. KeepDialogsOnScreen registers, once per process, a
 * modal-dialog hook that centres and clamps each dialog as it opens and again after each resize
 * while it is shown.
 */
#include "platform/gui/window_placement.h"

#include <algorithm>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

namespace plat::gui {

wxRect WorkAreaFor(const wxRect& rect) {
  // The display is chosen by the rectangle's centre, so a window straddling two displays goes to
  // the one holding its middle.
  const int index = wxDisplay::GetFromPoint(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
  return (index == wxNOT_FOUND ? wxDisplay() : wxDisplay(static_cast<unsigned>(index))).GetClientArea();
}

wxRect KeepInside(const wxRect& rect, const wxRect& area) {
  if (area.IsEmpty()) return rect;
  wxRect inside(rect.GetPosition(), wxSize(std::min(rect.width, area.width), std::min(rect.height, area.height)));
  // For example, rect (900, 100, 400×300) in area (0, 0, 1024×768): the width fits, and x is
  // clamped to at most 1024 − 400 = 624.
  inside.x = std::clamp(inside.x, area.x, area.x + area.width - inside.width);
  inside.y = std::clamp(inside.y, area.y, area.y + area.height - inside.height);
  return inside;
}

wxRect BesideOwner(const wxSize& size, const wxRect& owner, const wxRect& area) {
  const int roomRight = area.GetRight() - owner.GetRight();
  const int roomLeft = owner.x - area.x;
  // For example, area 0..1919, owner 1500..1899 and a width of 300: roomRight is 20 and roomLeft
  // is 1500, so the window goes left at x = 1200.
  const bool right = roomRight >= size.x || (roomLeft < size.x && roomRight >= roomLeft);
  const int x = right ? owner.GetRight() + 1 : owner.x - size.x;
  return KeepInside(wxRect(wxPoint(x, owner.y), size), area);
}

void KeepOnScreen(wxTopLevelWindow* window) {
  if (window == nullptr || window->IsMaximized() || window->IsFullScreen()) return;
  const wxRect rect = window->GetRect();  // the frame the window manager draws included, once known
  wxWindow* owner = window->GetParent() ? wxGetTopLevelParent(window->GetParent()) : nullptr;
  // The work area follows a shown owner, so the window lands on its owner's display rather than
  // wherever it was put.
  const wxRect area = WorkAreaFor(owner != nullptr && owner->IsShown() ? owner->GetRect() : rect);
  const wxRect inside = KeepInside(rect, area);
  if (inside == rect) return;
  if (inside.GetSize() == rect.GetSize())
    window->Move(inside.GetPosition());
  else
    window->SetSize(inside);
}

namespace {
// The parent's top-level window when it is on the screen, else null.
wxWindow* ShownOwner(wxTopLevelWindow* window) {
  wxWindow* parent = window ? window->GetParent() : nullptr;
  wxWindow* owner = parent ? wxGetTopLevelParent(parent) : nullptr;
  return owner && owner != window && owner->IsShownOnScreen() ? owner : nullptr;
}

void CentreOver(wxTopLevelWindow* window, wxWindow* owner) {
  const wxRect over = owner->GetScreenRect();
  const wxSize size = window->GetSize();
  window->Move(over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2);
}
}  // namespace

void CentreOverOwner(wxTopLevelWindow* window) {
  if (window == nullptr) return;
  if (wxWindow* owner = ShownOwner(window))
    CentreOver(window, owner);
  else
    window->CentreOnParent();
}

void CentreOverShownOwner(wxTopLevelWindow* window) {
  wxWindow* parent = window ? window->GetParent() : nullptr;
  // Placement is left alone when the parent is missing or on the screen; centring here is only for
  // a parent that shows nothing.
  if (parent == nullptr || parent->IsShownOnScreen()) return;
  if (wxWindow* owner = ShownOwner(window)) CentreOver(window, owner);
}

namespace {
// Puts each modal dialog on the screen before it shows, and again whenever it grows while shown
// (a sheet fits its pages once the toolkit knows their sizes).
class OnScreenHook : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    CentreOverShownOwner(dialog);
    KeepOnScreen(dialog);
    dialog->Bind(wxEVT_SIZE, &OnScreenHook::OnSize, this);
    // wxID_NONE lets the dialog go on to show as usual.
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override { dialog->Unbind(wxEVT_SIZE, &OnScreenHook::OnSize, this); }

 private:
  void OnSize(wxSizeEvent& event) {
    event.Skip();
    auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
    // Deferred with CallAfter, so the clamp runs after this size event has been handled.
    if (dialog != nullptr && dialog->IsShown()) dialog->CallAfter([dialog] { KeepOnScreen(dialog); });
  }
};
}  // namespace

void KeepDialogsOnScreen() {
  static OnScreenHook* hook = nullptr;
  if (hook != nullptr) return;
  hook = new OnScreenHook;
  hook->Register();
}

}  // namespace plat::gui
