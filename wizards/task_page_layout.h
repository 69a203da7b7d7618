#pragma once
// The common frame of the Task Scheduler wizard's pages: the wizard picture at the left edge and
// a column of controls beside it; helpers for the pages' controls.
#include <string>

#include <wx/bitmap.h>
#include <wx/string.h>

class wxWindow;
class wxBoxSizer;
class wxStaticText;

// The pages' width, in dialog units.
inline constexpr int kTaskPageWidthDu = 291;

// Puts the wizard picture into parent and returns the column (a vertical sizer) for the page's
// controls; the page's sizer is set on parent.
wxBoxSizer* BeginTaskPage(wxWindow* parent);
// The wizard picture: a calendar and a clock, drawn once.
wxBitmap TaskWizardPicture();
// Icon resource iconId of the application's icon table (the default size); a stock icon when the
// table does not hold it.
wxBitmap AppIconBitmap(int iconId);
// Width in pixels of the page's column of controls (beside the picture, inside the page).
int TaskColumnWidth(wxWindow* parent);
// A static text (UTF-8) in parent, its lines broken to fit the page's column.
wxStaticText* AddLabel(wxWindow* parent, wxBoxSizer* column, const char* utf8, int id = -1);
// Text of a text control of parent as CP932; false (after a message on the page) when code page
// 932 cannot hold it.
bool ReadCp932(wxWindow* page, int id, std::string& out);
// Puts the focus into control id of page and selects its whole text.
void FocusAndSelectAll(wxWindow* page, int id);
