// The general page's own controls: the control group with the network type, the subnet mask
// and the advanced settings button, and the label of the directory list.
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "platform/dialog_texts.h"
#include "profiles/config_general.h"
#include "profiles/config_page_window.h"
#include "profiles/dialog_support.h"
#include "resources/resource_ids.h"

namespace {
// Looks up the control's text in the general page's dialog texts and converts it from UTF-8.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_GENERAL_PAGE, control)); }
}  // namespace

CConfigGeneralPage::CConfigGeneralPage(CConfigGeneral& config) : CConfigPage(config), m_general(config) {}

void CConfigGeneralPage::CreateExtraControls(wxWindow* parent, wxSizer* pSizer) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDT_CONTROL_GROUP));
  wxWindow* box = group->GetStaticBox();
  group->Add(new wxStaticText(box, wxID_ANY, Text(IDT_NOTE)), 0, wxALL, 4);
  // Three columns per row: a label, a combo box and a third cell. The first row's third cell is a
  // spacer, and the second row's holds the advanced button.
  auto* grid = new wxFlexGridSizer(3, 6, 6);
  // Column 1 grows, so the combo boxes take the extra width.
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(box, wxID_ANY, Text(IDT_NET_TYPE_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  // wxCB_DROPDOWN allows typing, so values outside the lists can reach the page; DoDataExchange
  // checks them. The ids must match the ones DoDataExchange reads through Fields.
  grid->Add(new wxComboBox(box, IDC_NET_TYPE, wxEmptyString, wxDefaultPosition, wxSize(180, -1),
                           ComboChoices(CConfigGeneral::NetTypeChoices()), wxCB_DROPDOWN),
            1, wxEXPAND);
  grid->AddSpacer(0);
  grid->Add(new wxStaticText(box, wxID_ANY, Text(IDT_SUBNET_MASK_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxComboBox(box, IDC_SUBNET_MASK, wxEmptyString, wxDefaultPosition, wxSize(180, -1),
                           ComboChoices(CConfigGeneral::SubnetMaskChoices()), wxCB_DROPDOWN),
            1, wxEXPAND);
  auto* advanced = new wxButton(box, IDC_ADVANCED, Text(IDC_ADVANCED));
  grid->Add(advanced, 0, wxALIGN_CENTER_VERTICAL);
  group->Add(grid, 0, wxEXPAND | wxALL, 4);
  pSizer->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  pSizer->Add(new wxStaticText(parent, wxID_ANY, Text(IDT_LIST_LABEL)), 0, wxLEFT | wxRIGHT | wxBOTTOM, 7);
  // The button only forwards to the model, which runs the advanced settings dialog.
  advanced->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_general.OnAdvanced(); });
}
