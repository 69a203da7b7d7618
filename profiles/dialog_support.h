#pragma once
// Small pieces the profile dialogs share: the icon control of an icon-table entry and the
// items of a combo box.
#include <string>
#include <vector>

#include <wx/arrstr.h>

class wxWindow;
class wxStaticBitmap;

// The default-size icon of an icon-table entry; null when the application's icons are not loaded.
wxStaticBitmap* MakeDialogIcon(wxWindow* parent, int iconEntry);
// The items of a combo box from code page 932 texts.
wxArrayString ComboChoices(const std::vector<std::string>& cp932);
