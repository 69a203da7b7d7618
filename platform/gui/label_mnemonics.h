#pragma once
// A field's label letter: Alt and the letter of a static label ("開始日(&D):") moves the focus to
// the field that follows the label, as the letter of a button presses it.
#include <wx/string.h>

class wxWindow;

namespace plat::gui {
// The letter marked with '&' in a label, upper case; 0 when it has none ("&&" is an ampersand).
wchar_t MnemonicOf(const wxString& label);
// The window that the letter chooses below top (the first in order with that letter): the field
// after a label, or the control that carries the letter itself; null when none.
wxWindow* MnemonicTarget(wxWindow* top, wchar_t letter, bool* isLabelField);
// From now on every modal dialog takes its labels' letters to their fields.
void LetLabelsFocusTheirFields();
}  // namespace plat::gui
