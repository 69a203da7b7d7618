// The general page's own controls: the group "制御情報" with the network type, the subnet mask
// and the advanced settings button, and the label of the directory list.
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "profiles/config_general.h"
#include "profiles/config_page_window.h"
#include "profiles/dialog_support.h"

namespace {
wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }
}  // namespace

CConfigGeneralPage::CConfigGeneralPage(CConfigGeneral& config) : CConfigPage(config), m_general(config) {}

void CConfigGeneralPage::CreateExtraControls(wxWindow* parent, wxSizer* pSizer) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, parent, W("制御情報"));
  wxWindow* box = group->GetStaticBox();
  group->Add(new wxStaticText(box, wxID_ANY, W("すべてのｻｰﾊﾞｰで共通する情報を指定してください。")), 0, wxALL, 4);
  auto* grid = new wxFlexGridSizer(3, 6, 6);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(box, wxID_ANY, W("接続種別(&T) :")), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxComboBox(box, IDC_NET_TYPE, wxEmptyString, wxDefaultPosition, wxSize(180, -1),
                           ComboChoices(CConfigGeneral::NetTypeChoices()), wxCB_DROPDOWN),
            1, wxEXPAND);
  grid->AddSpacer(0);
  grid->Add(new wxStaticText(box, wxID_ANY, W("ｻﾌﾞﾈｯﾄﾏｽｸ(&S) :")), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxComboBox(box, IDC_SUBNET_MASK, wxEmptyString, wxDefaultPosition, wxSize(180, -1),
                           ComboChoices(CConfigGeneral::SubnetMaskChoices()), wxCB_DROPDOWN),
            1, wxEXPAND);
  auto* advanced = new wxButton(box, IDC_ADVANCED, W("高度な設定(&X)..."));
  grid->Add(advanced, 0, wxALIGN_CENTER_VERTICAL);
  group->Add(grid, 0, wxEXPAND | wxALL, 4);
  pSizer->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  pSizer->Add(new wxStaticText(parent, wxID_ANY, W("ｻｰﾊﾞｰのﾃﾞｨﾚｸﾄﾘ設定")), 0, wxLEFT | wxRIGHT | wxBOTTOM, 7);
  advanced->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_general.OnAdvanced(); });
}
