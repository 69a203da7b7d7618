// The advanced settings dialog 1007 and its delete confirmation.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "console/delete_items_dlg.h"
#include "platform/gui/dialog_font.h"
#include "profiles/advanced_dlg.h"
#include "profiles/config.h"
#include "profiles/config_list_window.h"
#include "profiles/config_page_window.h"
#include "profiles/dialog_controls_window.h"
#include "profiles/dialog_support.h"

namespace {
wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }

// A label and a drop-down combo box with an edit field in one row of a grid.
void AddCombo(wxWindow* parent, wxFlexGridSizer* grid, const char* label, int id, const std::vector<std::string>& items,
              int width) {
  grid->Add(new wxStaticText(parent, wxID_ANY, W(label)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1), ComboChoices(items),
                           wxCB_DROPDOWN),
            1, wxEXPAND);
}
}  // namespace

wxWindow* CAdvancedDlg::GetWindow() const { return m_pDialog; }

int CAdvancedDlg::DoModal() {
  wxWindow* parent = m_pParent ? m_pParent : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  wxDialog dlg(parent, wxID_ANY, W("高度な設定"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
  plat::gui::ApplyDialogFont(&dlg);
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* ipBox = new wxStaticBoxSizer(wxVERTICAL, &dlg, W("IPｱﾄﾞﾚｽ取得定義"));
  wxWindow* ip = ipBox->GetStaticBox();
  ipBox->Add(new wxCheckBox(ip, IDC_DISCARD_INI, W("Discard.iniから情報を取得(&I)")), 0, wxALL, 4);
  auto* ipGrid = new wxFlexGridSizer(2, 6, 6);
  ipGrid->AddGrowableCol(1);
  AddCombo(ip, ipGrid, "DiscardServer(&D) :", IDC_DISCARD_SERVER, DiscardServerChoices(), 260);
  AddCombo(ip, ipGrid, "ServerPort(&P) :", IDC_SERVER_PORT, ServerPortChoices(), 260);
  ipBox->Add(ipGrid, 0, wxEXPAND | wxALL, 4);
  top->Add(ipBox, 0, wxEXPAND | wxALL, 8);

  auto* startBox = new wxStaticBoxSizer(wxVERTICAL, &dlg, W("ｽﾀｰﾄｱｯﾌﾟ時に実行するﾌﾟﾛｸﾞﾗﾑ"));
  wxWindow* start = startBox->GetStaticBox();
  auto* startGrid = new wxFlexGridSizer(2, 6, 6);
  startGrid->AddGrowableCol(1);
  AddCombo(start, startGrid, "&32ﾋﾞｯﾄ用 :", IDC_COMMAND32, Command32Choices(), 340);
  AddCombo(start, startGrid, "&16ﾋﾞｯﾄ用 :", IDC_COMMAND16, Command16Choices(), 340);
  startBox->Add(startGrid, 0, wxEXPAND | wxALL, 4);
  top->Add(startBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

  top->Add(new wxStaticText(&dlg, wxID_ANY, W("変数定義")), 0, wxLEFT | wxRIGHT, 8);
  auto* listRow = new wxBoxSizer(wxHORIZONTAL);
  auto* list = new wxListCtrl(&dlg, IDC_VARIABLES, wxDefaultPosition, wxSize(440, 160), wxLC_REPORT);
  listRow->Add(list, 1, wxEXPAND | wxRIGHT, 6);
  auto* side = new wxBoxSizer(wxVERTICAL);
  for (const auto& [id, label] : {std::pair{IDC_RESTORE, "標準設定(&S)"}, std::pair{IDC_UNDO, "元に戻す(&R)"}}) {
    side->Add(new wxButton(&dlg, id, W(label)), 0, wxEXPAND | wxBOTTOM, 4);
  }
  listRow->Add(side, 0);
  top->Add(listRow, 1, wxEXPAND | wxALL, 8);

  auto* rowButtons = new wxBoxSizer(wxHORIZONTAL);
  rowButtons->AddStretchSpacer();
  for (const auto& [id, label] :
       {std::pair{IDC_VARIABLE_ADD, "追加(&A)..."}, std::pair{IDC_VARIABLE_EDIT, "編集(&E)"}, std::pair{IDC_VARIABLE_DELETE, "削除(&D)..."}}) {
    rowButtons->Add(new wxButton(&dlg, id, W(label)), 0, wxLEFT, 4);
  }
  top->Add(rowButtons, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

  // OK then Cancel at the right, as in every dialog of the console (not the toolkit's order).
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(&dlg, wxID_OK, "OK");
  buttons->AddStretchSpacer();
  buttons->Add(ok);
  buttons->AddSpacer(7);
  buttons->Add(new wxButton(&dlg, wxID_CANCEL, W("ｷｬﾝｾﾙ")));
  ok->SetDefault();
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  dlg.SetSizerAndFit(top);
  dlg.CentreOnParent();

  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  dlg.Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_VARIABLE_ADD);
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, IDC_VARIABLE_EDIT);
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_VARIABLE_DELETE);
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RestoreDefaults(); }, IDC_RESTORE);
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUndo(); }, IDC_UNDO);
  dlg.Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnDiscardIniClicked(); }, IDC_DISCARD_INI);
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnEdit(); });

  m_nModalResult = IDCANCEL;
  m_fields = CDialogFields();
  AttachFields(m_fields, &dlg);
  AttachList(m_ctlList, list, ProfileSmallImages());
  m_pDialog = &dlg;
  OnInitDialog();
  dlg.ShowModal();
  m_ctlList.Detach();
  m_fields.Detach();
  m_pDialog = nullptr;
  return m_nModalResult;
}

void CAdvancedDlg::EndDialog(int nResult) {
  m_nModalResult = nResult;
  if (m_pDialog && m_pDialog->IsModal()) m_pDialog->EndModal(nResult == IDCANCEL ? wxID_CANCEL : wxID_OK);
}

int CAdvancedDlg::ConfirmDelete(const std::vector<std::string>& names) {
  CDeleteItemsDlg dlg(m_pDialog);
  dlg.m_strNote.clear();
  for (const std::string& name : names) dlg.AddName(name);
  return dlg.DoModal();
}
