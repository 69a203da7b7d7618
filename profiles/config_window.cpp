// The window of a profile page: the path field, the subclass's controls, the entry list and the
// five buttons, built each time a sheet shows the page.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "profiles/config.h"
#include "profiles/config_list_window.h"
#include "profiles/dialog_controls_window.h"

namespace {
// A button's id and its label, given as UTF-8.
struct ButtonSpec {
  int id;
  const char* labelUtf8;
};
// The array order is the left-to-right order of the buttons.
const ButtonSpec kButtons[] = {
    {IDC_OPEN, "開く(&O)..."},   {IDC_SAVE, "保存(&S)..."},
    {IDC_ITEM_ADD, "追加(&A)..."},    {IDC_ITEM_EDIT, "編集(&E)..."},
    {IDC_ITEM_DELETE, "削除(&D)..."},
};
}  // namespace

// Adds nothing; an override puts its controls between the path row and the entry list.
void CConfig::CreateExtraControls(wxWindow*, wxSizer*) {}

void CConfig::CreateControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
  // Without a label, the read-only path field takes the whole row.
  if (!m_strPathLabelUtf8.empty())
    pathRow->Add(new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(m_strPathLabelUtf8)), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  pathRow->Add(new wxTextCtrl(parent, IDC_PROFILE_PATH, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY | wxHSCROLL),
               1, wxALIGN_CENTER_VERTICAL);
  top->Add(pathRow, 0, wxEXPAND | wxALL, 7);

  CreateExtraControls(parent, top);

  auto* list = new wxListCtrl(parent, IDC_ITEM_LIST, wxDefaultPosition, wxSize(460, 200), wxLC_REPORT);
  // Proportion 1 gives the list the height that the other rows leave free.
  top->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 7);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // The spacer pushes the buttons to the right edge.
  buttons->AddStretchSpacer();
  for (const ButtonSpec& b : kButtons) {
    buttons->Add(new wxButton(parent, b.id, wxString::FromUTF8(b.labelUtf8)), 0, wxLEFT, 4);
  }
  top->Add(buttons, 0, wxEXPAND | wxALL, 7);
  parent->SetSizer(top);

  // Each button calls the model's virtual handler, so a subclass's override is what runs.
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButtonOpen(); }, IDC_OPEN);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButtonSave(); }, IDC_SAVE);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButtonAdd(); }, IDC_ITEM_ADD);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButtonEdit(); }, IDC_ITEM_EDIT);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButtonDelete(); }, IDC_ITEM_DELETE);
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnListDblClick(); });
  list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { OnListColumnClick(e.GetColumn()); });

  // Fields and list are attached last, once every control exists under parent.
  AttachFields(m_fields, parent);
  AttachList(m_ctlList, list, GetAppResources()->GetSmallImageList());
}

// Detaching keeps the list's selection in the rows and stops the model from using the controls of
// a window that is going away.
void CConfig::OnDestroyWindow() {
  m_ctlList.Detach();
  m_fields.Detach();
}
