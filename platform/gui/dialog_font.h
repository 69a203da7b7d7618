#pragma once
// The font of every dialog and page: IPAPGothic 9 pt.
#include <wx/font.h>

class wxWindow;

namespace plat::gui {
wxFont DialogFont();
// Sets the dialog font on a window and on every window inside it; windows made inside it later
// inherit it. Call it on a dialog before its controls are made, so they are laid out with it.
void ApplyDialogFont(wxWindow* window);
}  // namespace plat::gui
