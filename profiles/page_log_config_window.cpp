// The window of the [Log] page (1047).
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/dialog_texts.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "profiles/page_log_config.h"
#include "profiles/settings_page_window.h"
#include "resources/resource_ids.h"

namespace {
// The note's wrap width, converted to pixels below against the page's font.
constexpr int kNoteWidthDu = 210;  // within the group, in the page's 274 dialog units

wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_LOG_PAGE, control)); }
}  // namespace

// Builds the event-level group and the save group, then binds the auto-save box to the model and
// the browse button to OnBrowse.
void CPageLogConfigWindow::BuildControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* events = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDT_EVENTS_GROUP));
  wxWindow* ebox = events->GetStaticBox();
  // Two columns, 4 pixels between rows and 16 between columns, filled row by row: Info and Notice
  // on the first row, Error and Report on the second.
  auto* grid = new wxGridSizer(2, 4, 16);
  for (int id : {IDC_INFO, IDC_LOG_NOTICE, IDC_ERROR, IDC_LOG_REPORT}) grid->Add(new wxCheckBox(ebox, id, Text(id)));
  events->Add(grid, 0, wxALL, 4);
  // The note breaks within the template's width, as the other pages' notes do, so that the sheet
  // keeps its size when this page is first shown.
  auto* note = new wxStaticText(ebox, wxID_ANY, Text(IDT_NOTE));
  // Only the x component of the converted size is used as the pixel width; the zero height is
  // ignored.
  plat::gui::WrapText(note, parent->ConvertDialogToPixels(wxSize(kNoteWidthDu, 0)).x);
  events->Add(note, 0, wxALL, 4);
  top->Add(events, 0, wxEXPAND | wxALL, 6);

  auto* save = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDT_LOG_SAVE_GROUP));
  wxWindow* sbox = save->GetStaticBox();
  save->Add(new wxCheckBox(sbox, IDC_AUTO_SAVE, Text(IDC_AUTO_SAVE)), 0, wxALL, 4);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(sbox, wxID_ANY, Text(IDT_LOG_FOLDER_LABEL)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  // A proportion of 1 gives the folder field the row's spare width; 180 pixels is only its
  // starting width.
  row->Add(new wxTextCtrl(sbox, IDC_LOG_FOLDER, wxEmptyString, wxDefaultPosition, wxSize(180, -1)), 1,
           wxALIGN_CENTER_VERTICAL);
  row->Add(new wxButton(sbox, IDC_LOG_BROWSE, Text(IDC_LOG_BROWSE)), 0, wxLEFT, 4);
  save->Add(row, 0, wxEXPAND | wxALL, 4);
  top->Add(save, 0, wxEXPAND | wxALL, 6);
  parent->SetSizer(top);

  // The handler ignores the box's state and only has the model flip its flag and re-enable the
  // folder controls.
  parent->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_log.OnAutoSaveClicked(); }, IDC_AUTO_SAVE);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_LOG_BROWSE);
}

void CPageLogConfigWindow::OnBrowse() {
  wxWindow* w = GetWindow();
  wxDirDialog chooser(w, plat::gui::ToWx(plat::LoadString(IDS_BROWSE_LOG_FOLDER)), wxEmptyString,
                      wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  // A cancelled chooser leaves the folder field as it was.
  if (chooser.ShowModal() != wxID_OK) return;
  // ChangeValue sends no text-changed event; the model takes the folder only at its next save
  // exchange. Nothing is set when there is no window or the control is not a text field.
  if (auto* folder = w ? dynamic_cast<wxTextCtrl*>(w->FindWindow(IDC_LOG_FOLDER)) : nullptr)
    folder->ChangeValue(chooser.GetPath());
}
