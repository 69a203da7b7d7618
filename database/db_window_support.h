#pragma once
// Small pieces the database windows share.
#include <wx/string.h>
#include <wx/window.h>

namespace dbwin {
// A fixed UTF-8 text of a window.
inline wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }

// A control of a window by id and kind; null without the window or the control.
template <class T>
T* Find(wxWindow* w, int id) {
  return w ? dynamic_cast<T*>(w->FindWindow(id)) : nullptr;
}
}  // namespace dbwin
