/*
 * Builds the common layout of the task wizard pages: a drawn picture on the left and a column of
 * controls on its right. BeginTaskPage installs the row sizer and returns the column, which
 * AddLabel and the pages fill; TaskColumnWidth gives the width that labels wrap at. ReadCp932 and
 * FocusAndSelectAll read a text or combo box by control id and, when its text is refused, put the
 * focus back on it with the whole text selected.
 */
#include "wizards/task_page_layout.h"

#include <wx/artprov.h>
#include <wx/settings.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kPictureWidth = 96;
constexpr int kPictureHeight = 220;
constexpr int kGap = 8;

// The editable text of a text box or of a combo box's edit field.
wxTextEntry* TextEntryOf(wxWindow* window) {
  if (auto* text = dynamic_cast<wxTextCtrl*>(window)) return text;
  if (auto* combo = dynamic_cast<wxComboBox*>(window)) return combo;
  return nullptr;
}
}  // namespace

// Drawn on the first call and kept in a static; later calls return that bitmap.
wxBitmap TaskWizardPicture() {
  static wxBitmap picture;
  if (picture.IsOk()) return picture;
  wxBitmap bmp(kPictureWidth, kPictureHeight, 24);
  {
    wxMemoryDC dc(bmp);
    dc.GradientFillLinear(wxRect(0, 0, kPictureWidth, kPictureHeight), wxColour(32, 72, 140), wxColour(120, 170, 225),
                          wxSOUTH);
    // A calendar sheet.
    const wxRect sheet(18, 40, 60, 56);
    dc.SetPen(wxPen(wxColour(30, 40, 70)));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(sheet);
    dc.SetBrush(wxBrush(wxColour(200, 60, 50)));
    dc.DrawRectangle(sheet.x, sheet.y, sheet.width, 12);
    dc.SetBrush(wxBrush(wxColour(90, 110, 150)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 5; ++col) dc.DrawRectangle(sheet.x + 5 + col * 11, sheet.y + 17 + row * 9, 7, 5);
    // A clock.
    const wxPoint centre(48, 150);
    dc.SetPen(wxPen(wxColour(30, 40, 70), 2));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawCircle(centre, 26);
    dc.DrawLine(centre, wxPoint(centre.x, centre.y - 18));
    dc.DrawLine(centre, wxPoint(centre.x + 13, centre.y + 4));
    // Releases bmp from the memory DC before it is copied out.
    dc.SelectObject(wxNullBitmap);
  }
  picture = bmp;
  return picture;
}

// The loaded icon from the application's icon table whose id matches; otherwise the standard
// information bitmap at 32 by 32.
wxBitmap AppIconBitmap(int iconId) {
  for (int i = 0; i < kAppIconCount; ++i) {
    if (kAppIconIds[i] == iconId && theApp.m_aIcons[i].hIcon.IsOk()) {
      wxBitmap icon;
      icon.CopyFromIcon(theApp.m_aIcons[i].hIcon);
      return icon;
    }
  }
  return wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX, wxSize(32, 32));
}

wxBoxSizer* BeginTaskPage(wxWindow* parent) {
  // Painted in full: a page shown where another was must not let the other show through.
  parent->SetBackgroundColour(parent->GetParent() ? parent->GetParent()->GetBackgroundColour()
                                                  : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  // The picture takes the left edge, and the column gets the remaining width.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(parent, wxID_ANY, TaskWizardPicture()), 0, wxRIGHT, kGap);
  auto* column = new wxBoxSizer(wxVERTICAL);
  row->Add(column, 1, wxEXPAND | wxTOP | wxRIGHT, kGap);
  parent->SetSizer(row);
  return column;
}

// The page width converted from dialog units, less the picture and the gaps on either side of the
// column.
int TaskColumnWidth(wxWindow* parent) {
  return parent->ConvertDialogToPixels(wxSize(kTaskPageWidthDu, 0)).x - kPictureWidth - 2 * kGap;
}

wxStaticText* AddLabel(wxWindow* parent, wxBoxSizer* column, const char* utf8, int id) {
  auto* text = new wxStaticText(parent, id, wxString::FromUTF8(utf8));
  plat::gui::WrapText(text, TaskColumnWidth(parent));
  column->Add(text, 0, wxBOTTOM, kGap / 2);
  return text;
}

// A missing control, or one that is neither a text box nor a combo box, counts as success and
// leaves out unchanged. Text that does not convert shows the bad-characters message, selects the
// box and returns false.
bool ReadCp932(wxWindow* page, int id, std::string& out) {
  wxTextEntry* entry = page ? TextEntryOf(page->FindWindow(id)) : nullptr;
  if (!entry) return true;
  auto text = plat::gui::FromWx(entry->GetValue());
  if (!text) {
    plat::gui::MessageBox(page, plat::LoadString(IDS_BAD_CHARACTERS), g_strAppTitle, MB_OK | MB_ICONERROR);
    FocusAndSelectAll(page, id);
    return false;
  }
  out = *text;
  return true;
}

void FocusAndSelectAll(wxWindow* page, int id) {
  wxWindow* window = page ? page->FindWindow(id) : nullptr;
  wxTextEntry* entry = TextEntryOf(window);
  if (!entry) return;
  window->SetFocus();
  entry->SelectAll();
  // Text boxes are also scrolled to the end of their text after the selection is made.
  if (auto* text = dynamic_cast<wxTextCtrl*>(window)) text->ShowPosition(text->GetLastPosition());
}
