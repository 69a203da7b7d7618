/*
 * Builds and runs the item-search dialog from the dialog's texts. SetProfile stores the profile
 * and copies its data source name. DoModal lays out three labelled combo boxes with OK and Cancel
 * and returns the result as IDOK or IDCANCEL.
 */
#include "database/item_search_dlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "database/config_db.h"
#include "platform/dialog_texts.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/message_box.h"

namespace {
// Looks up a control's text in the item-search dialog's texts and reads it as UTF-8.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_ITEM_SEARCH, control)); }
}  // namespace

void CItemSearchDlg::SetProfile(CConfigDB* profile) {
  m_pProfile = profile;
  // A null profile leaves the data source name empty.
  m_strDSN = profile ? profile->GetDSN() : std::string();
}

int CItemSearchDlg::DoModal() {
  {
    // The user root is read and discarded: the dialog offers nothing from it.
    CDBSys root;
    root.SetSystem(FALSE);
    root.LoadAll();
  }
  wxDialog dialog(m_pParent, wxID_ANY, Text(IDT_CAPTION));
  plat::gui::ApplyDialogFont(&dialog);
  auto* top = new wxBoxSizer(wxVERTICAL);
  // Two columns, label then combo box, with 6-pixel gaps; column 1 grows, so the combo boxes take
  // any extra width.
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  const std::pair<int, int> rows[] = {{IDC_DATA_SOURCE, IDT_DATA_SOURCE_LABEL},
                                      {IDC_SEARCH_TABLE, IDT_TABLE_NAME_LABEL},
                                      {IDC_ITEM, IDT_ITEM_LABEL}};
  for (const auto& [id, label] : rows) {
    grid->Add(new wxStaticText(&dialog, wxID_ANY, Text(label)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxComboBox(&dialog, id, wxEmptyString, wxDefaultPosition, wxSize(220, -1)), 1, wxEXPAND);
  }
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(&dialog, wxID_OK, Text(IDOK)), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(&dialog, wxID_CANCEL, Text(IDCANCEL)));
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  dialog.SetSizerAndFit(top);
  dialog.CentreOnParent();
  // Any result other than wxID_OK, closing the window included, counts as Cancel.
  return dialog.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}
