// The window of the advanced settings dialog 1007.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "platform/dialog_texts.h"
#include "profiles/advanced_dlg.h"
#include "profiles/config_list_window.h"
#include "profiles/config_page_window.h"
#include "profiles/dialog_model_window.h"
#include "profiles/dialog_support.h"
#include "resources/resource_ids.h"

namespace {
// Labels come from the dialog text table of dialog 1007, looked up by control id and converted
// from UTF-8, so changing a label means changing that table, not this code.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_ADVANCED, control)); }

// A label and a drop-down combo box with an edit field in one row of a grid.
void AddCombo(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int id,
              const std::vector<std::string>& items, int width) {
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  // Each combo starts with an empty text; wxCB_DROPDOWN keeps its edit field open, so a text that
  // is not among the listed choices can still be typed.
  grid->Add(new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1), ComboChoices(items),
                           wxCB_DROPDOWN),
            1, wxEXPAND);
}
}  // namespace

// m_advanced keeps the model as a CAdvancedDlg, so the handlers below can reach OnAdd,
// RestoreDefaults and the other operations declared there.
CAdvancedDlgWindow::CAdvancedDlgWindow(CAdvancedDlg& dlg) : CDialogModelWindow(dlg), m_advanced(dlg) {}

void CAdvancedDlgWindow::CreateControls(wxDialog& dlg) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* ipBox = new wxStaticBoxSizer(wxVERTICAL, &dlg, Text(IDT_IP_ADDRESS_GROUP));
  // The check box and the combos are made children of the static box rather than of the dialog, as
  // wxStaticBoxSizer expects for the controls it frames.
  wxWindow* ip = ipBox->GetStaticBox();
  ipBox->Add(new wxCheckBox(ip, IDC_DISCARD_INI, Text(IDC_DISCARD_INI)), 0, wxALL, 4);
  // There are two columns, label then combo, with 6 pixel gaps; column 1 grows, so the combos
  // widen with the dialog while the labels keep their width.
  auto* ipGrid = new wxFlexGridSizer(2, 6, 6);
  ipGrid->AddGrowableCol(1);
  AddCombo(ip, ipGrid, Text(IDT_DISCARD_SERVER_LABEL), IDC_DISCARD_SERVER, CAdvancedDlg::DiscardServerChoices(), 260);
  AddCombo(ip, ipGrid, Text(IDT_SERVER_PORT_LABEL), IDC_SERVER_PORT, CAdvancedDlg::ServerPortChoices(), 260);
  ipBox->Add(ipGrid, 0, wxEXPAND | wxALL, 4);
  top->Add(ipBox, 0, wxEXPAND | wxALL, 8);

  auto* startBox = new wxStaticBoxSizer(wxVERTICAL, &dlg, Text(IDT_STARTUP_GROUP));
  wxWindow* start = startBox->GetStaticBox();
  auto* startGrid = new wxFlexGridSizer(2, 6, 6);
  startGrid->AddGrowableCol(1);
  AddCombo(start, startGrid, Text(IDT_COMMAND32_LABEL), IDC_COMMAND32, CAdvancedDlg::Command32Choices(), 340);
  AddCombo(start, startGrid, Text(IDT_COMMAND16_LABEL), IDC_COMMAND16, CAdvancedDlg::Command16Choices(), 340);
  startBox->Add(startGrid, 0, wxEXPAND | wxALL, 4);
  // There is no top border here because the box above already leaves 8 pixels below itself.
  top->Add(startBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

  top->Add(new wxStaticText(&dlg, wxID_ANY, Text(IDT_LIST_LABEL)), 0, wxLEFT | wxRIGHT, 8);
  auto* listRow = new wxBoxSizer(wxHORIZONTAL);
  // The list is created without columns or rows; it gets them through the model's CConfigListCtrl
  // once AttachList links the two at the end.
  auto* list = new wxListCtrl(&dlg, IDC_VARIABLES, wxDefaultPosition, wxSize(440, 160), wxLC_REPORT);
  listRow->Add(list, 1, wxEXPAND | wxRIGHT, 6);
  auto* side = new wxBoxSizer(wxVERTICAL);
  // Restore and Undo are stacked beside the list, each stretched to the column's width.
  for (int id : {IDC_RESTORE, IDC_UNDO}) side->Add(new wxButton(&dlg, id, Text(id)), 0, wxEXPAND | wxBOTTOM, 4);
  listRow->Add(side, 0);
  top->Add(listRow, 1, wxEXPAND | wxALL, 8);

  auto* rowButtons = new wxBoxSizer(wxHORIZONTAL);
  rowButtons->AddStretchSpacer();
  for (int id : {IDC_VARIABLE_ADD, IDC_VARIABLE_EDIT, IDC_VARIABLE_DELETE})
    rowButtons->Add(new wxButton(&dlg, id, Text(id)), 0, wxLEFT, 4);
  top->Add(rowButtons, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

  // OK then Cancel at the right, as in every dialog of the console (not the toolkit's order).
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(&dlg, wxID_OK, Text(IDOK));
  buttons->AddStretchSpacer();
  buttons->Add(ok);
  buttons->AddSpacer(7);
  buttons->Add(new wxButton(&dlg, wxID_CANCEL, Text(IDCANCEL)));
  ok->SetDefault();
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  dlg.SetSizerAndFit(top);

  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_advanced.OnOK(); }, wxID_OK);
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_advanced.OnCancel(); }, wxID_CANCEL);
  // Closing the window from its frame takes the same path as the Cancel button, so the opening
  // state is brought back either way.
  dlg.Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_advanced.OnCancel(); });
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_advanced.OnAdd(); }, IDC_VARIABLE_ADD);
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_advanced.OnEdit(); }, IDC_VARIABLE_EDIT);
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_advanced.OnDelete(); }, IDC_VARIABLE_DELETE);
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_advanced.RestoreDefaults(); }, IDC_RESTORE);
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_advanced.OnUndo(); }, IDC_UNDO);
  dlg.Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_advanced.OnDiscardIniClicked(); }, IDC_DISCARD_INI);
  // Activating a row, by double click or Enter, edits the selection just as the Edit button does.
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { m_advanced.OnEdit(); });

  // The link is made last, once the wxListCtrl exists and every handler is bound; the small image
  // list lets the row icons resolve.
  AttachList(m_advanced.GetListCtrl(), list, ProfileSmallImages());
}

// Detaching on close keeps the model's list object from going on using a wxListCtrl that is being
// destroyed.
void CAdvancedDlgWindow::OnClosed() { m_advanced.GetListCtrl().Detach(); }
