#pragma once
// Small pieces the database windows share.
#include <wx/string.h>
#include <wx/settings.h>
#include <wx/window.h>

#include "profiles/config.h"
#include "profiles/config_page_window.h"

namespace dbwin {
// A control of a window by id and kind; null without the window or the control.
template <class T>
T* Find(wxWindow* w, int id) {
  return w ? dynamic_cast<T*>(w->FindWindow(id)) : nullptr;
}
// A page paints its whole area: one shown where another was must not let the other show through.
inline void PaintWholePage(wxWindow* page) {
  page->SetBackgroundColour(page->GetParent() ? page->GetParent()->GetBackgroundColour()
                                              : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

// The application's 16x16 image list and an icon-table entry's place in it as the profile's
// context gives it (none before the application has made them).
inline wxImageList* AppSmallImages() { return ProfileSmallImages(); }
inline int AppImage(const CProfileContext& context, int entry) { return context.Resources().GetSmallImagePos(entry); }
}  // namespace dbwin
