// The window of the server-list dialog.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/dialog_texts.h"
#include "profiles/config_list_window.h"
#include "profiles/config_page_window.h"
#include "profiles/dialog_model_window.h"
#include "profiles/server_list_dlg.h"
#include "resources/resource_ids.h"

namespace {
// Looks up the dialog text for one control of IDD_SERVER_LIST and converts it from UTF-8, so every
// label and button caption comes from the dialog's text table.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_SERVER_LIST, control)); }

// Adds one label and entry pair to the two-column grid: the label is centred vertically in the
// first column, and the entry starts 220 pixels wide and grows with the second column. The label
// takes labelId so a label can be found by id; the server name label uses this. style carries
// wxTE_PASSWORD for the two password fields.
void AddField(wxDialog* dlg, wxFlexGridSizer* grid, int labelId, const wxString& label, int id, long style = 0) {
  grid->Add(new wxStaticText(dlg, labelId, label), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(dlg, id, wxEmptyString, wxDefaultPosition, wxSize(220, -1), style), 1, wxEXPAND);
}
}  // namespace

// The window keeps a reference to the dialog model and passes it on to the base window, so the
// model must outlive the window.
CServerListDlgWindow::CServerListDlgWindow(CServerListDlg& dlg) : CDialogModelWindow(dlg), m_list(dlg) {}

// Builds the window from top to bottom: a row holding the app's first icon (only when it is valid)
// and the heading, then the list label and the report list, which takes the extra height, then the
// grid of five entry fields, then the action buttons with OK and Cancel pushed right. Then it
// routes each button, the close box and activation of a list row (double click or Enter) to the
// model's handlers. The model's list control is attached last, once the wxListCtrl exists.
void CServerListDlgWindow::CreateControls(wxDialog& dialog) {
  wxDialog* dlg = &dialog;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* intro = new wxBoxSizer(wxHORIZONTAL);
  if (theApp.m_aIcons[0].hIcon.IsOk()) intro->Add(new wxStaticBitmap(dlg, wxID_ANY, theApp.m_aIcons[0].hIcon), 0, wxRIGHT, 10);
  intro->Add(new wxStaticText(dlg, wxID_ANY, Text(IDT_HEADING)), 1,
             wxALIGN_CENTER_VERTICAL);
  top->Add(intro, 0, wxEXPAND | wxALL, 10);

  top->Add(new wxStaticText(dlg, wxID_ANY, Text(IDT_LIST_LABEL)), 0, wxLEFT | wxRIGHT, 10);
  auto* list = new wxListCtrl(dlg, IDC_SERVER_LIST, wxDefaultPosition, wxSize(460, 160), wxLC_REPORT);
  top->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  AddField(dlg, grid, wxID_ANY, Text(IDT_SHARE_NAME_LABEL), IDC_SHARE_NAME);
  AddField(dlg, grid, wxID_ANY, Text(IDT_USER_LABEL), IDC_SRVLIST_ACCOUNT);
  AddField(dlg, grid, wxID_ANY, Text(IDT_PASSWORD_LABEL), IDC_SRVLIST_PASSWORD, wxTE_PASSWORD);
  AddField(dlg, grid, wxID_ANY, Text(IDT_CONFIRM_LABEL), IDC_SRVLIST_PASSWORD_CONFIRM, wxTE_PASSWORD);
  AddField(dlg, grid, IDC_SERVER_NAME_LABEL, Text(IDC_SERVER_NAME_LABEL), IDC_SRVLIST_SERVER_NAME);
  top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

  auto* actions = new wxBoxSizer(wxHORIZONTAL);
  auto* add = new wxButton(dlg, IDC_SRVLIST_ADD, Text(IDC_SRVLIST_ADD));
  actions->Add(add, 0, wxRIGHT, 6);
  actions->Add(new wxButton(dlg, IDC_SRVLIST_EDIT, Text(IDC_SRVLIST_EDIT)), 0, wxRIGHT, 6);
  actions->Add(new wxButton(dlg, IDC_APPLY, Text(IDC_APPLY)), 0, wxRIGHT, 6);
  actions->Add(new wxButton(dlg, IDC_SRVLIST_DELETE, Text(IDC_SRVLIST_DELETE)), 0);
  actions->AddStretchSpacer();
  actions->Add(new wxButton(dlg, wxID_OK, Text(IDOK)), 0, wxLEFT | wxRIGHT, 6);  // a gap after 削除 also when the row has no room to stretch
  actions->Add(new wxButton(dlg, wxID_CANCEL, Text(IDCANCEL)), 0);
  top->Add(actions, 0, wxEXPAND | wxALL, 10);
  if (m_list.IsAddMode()) add->SetDefault();  // Enter adds
  dlg->SetSizerAndFit(top);

  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_list.OnAdd(); }, IDC_SRVLIST_ADD);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_list.OnEdit(); }, IDC_SRVLIST_EDIT);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_list.OnApply(); }, IDC_APPLY);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_list.OnDelete(); }, IDC_SRVLIST_DELETE);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_list.OnOK(); }, wxID_OK);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_list.OnCancel(); }, wxID_CANCEL);
  // Closing through the close box goes to the model's OnCancel, just as the Cancel button does.
  dlg->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_list.OnCancel(); });
  dlg->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { m_list.OnEdit(); }, IDC_SERVER_LIST);

  AttachList(m_list.GetServerList(), list, ProfileSmallImages());
}

// Only edit mode lays the dialog out again once it has been filled; the share field is looked up
// by id and is focused only if it is found.
void CServerListDlgWindow::OnInitDone(wxDialog& dlg) {
  if (!m_list.IsAddMode()) dlg.Layout();
  // A person types the share first (then one server name after another), not into the list.
  if (wxWindow* share = dlg.FindWindow(IDC_SHARE_NAME)) share->SetFocus();
}

// Undoes the AttachList of CreateControls once the window has closed.
void CServerListDlgWindow::OnClosed() { m_list.GetServerList().Detach(); }
