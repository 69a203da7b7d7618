#pragma once
// The font of every dialog and page: IPAPGothic 9 pt.
#include <wx/font.h>

class wxWindow;
class wxStaticText;

namespace plat::gui {
wxFont DialogFont();
// Sets the dialog font on a window and on every window inside it; windows made inside it later
// inherit it. Call it on a dialog before its controls are made, so they are laid out with it.
void ApplyDialogFont(wxWindow* window);
// Breaks a static text's lines to fit width pixels in its font: at a blank inside a word of Latin
// letters, else between any two characters (Japanese has no blanks), never putting 、 or 。 at the
// start of a line. (wxStaticText::Wrap breaks only at blanks.)
void WrapText(wxStaticText* text, int width);
}  // namespace plat::gui
