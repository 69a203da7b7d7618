// The window of the database profile's key-list page (1061): the base's page with the move
// buttons and the add-all button beside the key list, and the delete button relabelled.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "database/config_db.h"
#include "database/config_db_window.h"
#include "database/db_page_window.h"
#include "platform/dialog_texts.h"
#include "platform/gui/property_sheet.h"
#include "profiles/dialog_controls_window.h"

namespace {
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_DATABASE_PAGE, control)); }

struct SideButton {
  int id;
  void (CConfigDB::*handler)();
};
const SideButton kMoveButtons[] = {
    {IDC_MOVE_TOP, &CConfigDB::OnMoveTop},
    {IDC_MOVE_UP, &CConfigDB::OnMoveUp},
    {IDC_MOVE_DOWN, &CConfigDB::OnMoveDown},
    {IDC_MOVE_BOTTOM, &CConfigDB::OnMoveBottom},
};
}  // namespace

CConfigDBPage::CConfigDBPage(CConfigDB& config) : CConfigPage(config), m_db(config) {}

void CConfigDBPage::CreateControls(wxWindow* parent) {
  CConfigPage::CreateControls(parent);
  if (auto* remove = parent->FindWindow(IDC_ITEM_DELETE)) remove->SetLabel(Text(IDC_ITEM_DELETE));

  wxSizer* top = parent->GetSizer();
  wxWindow* list = parent->FindWindow(IDC_ITEM_LIST);
  if (!top || !list) return;
  // The list and a column of buttons beside it take the list's place.
  std::size_t index = 0;
  for (; index < top->GetItemCount(); ++index) {
    if (top->GetItem(index)->GetWindow() == list) break;
  }
  if (index == top->GetItemCount()) return;
  top->Detach(index);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(list, 1, wxEXPAND);
  auto* side = new wxBoxSizer(wxVERTICAL);
  for (const SideButton& b : kMoveButtons) {
    side->Add(new wxButton(parent, b.id, Text(b.id)), 0, wxEXPAND | wxBOTTOM, 6);
    parent->Bind(wxEVT_BUTTON, [this, handler = b.handler](wxCommandEvent&) { (m_db.*handler)(); }, b.id);
  }
  side->AddStretchSpacer();
  side->Add(new wxButton(parent, IDC_ADD_ALL, Text(IDC_ADD_ALL)), 0, wxEXPAND);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_db.OnAddAllKeys(); }, IDC_ADD_ALL);
  row->Add(side, 0, wxEXPAND | wxLEFT, 6);
  top->Insert(index, row, 1, wxEXPAND | wxLEFT | wxRIGHT, 7);
  // The enabled state held for the add-all button goes to the new button.
  AttachFields(m_db.Fields(), parent);
}

void AddDatabaseConfigPage(plat::gui::PropertySheet& sheet, CConfigDB& profile) {
  sheet.AddPage(&PageOf(profile.ConfigPage()));
}
void AddDatabaseInputPages(plat::gui::PropertySheet& sheet, CConfigDB& profile) {
  sheet.AddPage(&PageOf(profile.InputPage()));
  sheet.AddPage(&PageOf(profile.DeletePage()));
}
void AddDatabasePages(plat::gui::PropertySheet& sheet, CConfigDB& profile) {
  sheet.AddPage(&PageOf(profile.InputPage()));
  AddDatabaseConfigPage(sheet, profile);
  sheet.AddPage(&PageOf(profile.DeletePage()));
}
