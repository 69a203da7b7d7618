/*
 * Builds and shows a dialog with one log line's level, time, event, subject and detail, taken from
 * the public string fields. The controls copy those fields when the window is built, so they must
 * be set before Create or DoModal. Create builds the window once and keeps it in m_pDialog.
 * DoModal shows it, then destroys it and clears the pointer, and the destructor destroys a window
 * that was built but never shown.
 */
#include "transfer/log_info_dlg.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/dialog_texts.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/dialog_ids.h"
#include "platform/gui/wx_text.h"
#include "resources/resource_ids.h"

namespace {
// Looks up the caption or label by this dialog's id and the control's id, as UTF-8.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_LOG_INFO, control)); }

wxTextCtrl* ReadOnlyEdit(wxWindow* parent, int id, const std::string& text, bool multiLine = false) {
  long style = wxTE_READONLY | (multiLine ? wxTE_MULTILINE : 0);
  // A -1 lets wxWidgets pick the width or height; the multi-line detail box starts at 360 by 60.
  auto* edit = new wxTextCtrl(parent, id, plat::gui::ToWx(text), wxDefaultPosition,
                              wxSize(multiLine ? 360 : -1, multiLine ? 60 : -1), style);
  return edit;
}

wxSizer* Group(wxWindow* parent, const wxString& title, wxWindow* control) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, title);
  box->Add(control, 0, wxEXPAND | wxALL, 4);
  return box;
}
}  // namespace

CLogInfoDlg::~CLogInfoDlg() {
  if (m_pDialog) m_pDialog->Destroy();
}

wxDialog* CLogInfoDlg::Create() {
  // A second call returns the window already built, so later changes to the fields are not shown.
  if (m_pDialog) return m_pDialog;
  auto* dlg = new wxDialog(m_pParent, IDD_LOG_INFO, Text(IDT_CAPTION));
  m_pDialog = dlg;
  plat::gui::ApplyDialogFont(dlg);
  if (m_hIcon.IsOk()) dlg->SetIcon(m_hIcon);

  auto* top = new wxBoxSizer(wxVERTICAL);
  // Two columns, label then value; column 1 grows so the time box widens with the dialog.
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(dlg, wxID_ANY, Text(IDT_LOG_LEVEL_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxStaticText(dlg, IDC_LOG_LEVEL, plat::gui::ToWx(m_strLevel)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxStaticText(dlg, wxID_ANY, Text(IDT_LOG_TIME_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(ReadOnlyEdit(dlg, IDC_LOG_TIME, m_strTime), 1, wxEXPAND);
  top->Add(grid, 0, wxEXPAND | wxALL, 8);
  top->Add(Group(dlg, Text(IDT_LOG_EVENT_GROUP), ReadOnlyEdit(dlg, IDC_LOG_EVENT, m_strEvent)),
           0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  top->Add(Group(dlg, Text(IDT_LOG_SUBJECT_GROUP),
                 ReadOnlyEdit(dlg, IDC_LOG_SUBJECT, m_strSubject)),
           0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  top->Add(Group(dlg, Text(IDT_LOG_DETAIL_GROUP),
                 ReadOnlyEdit(dlg, IDC_LOG_DETAIL, m_strDetail, true)),
           0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  auto* ok = new wxButton(dlg, wxID_OK, Text(IDOK));
  ok->SetDefault();
  top->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  dlg->SetSizerAndFit(top);
  // Escape closes the dialog the same way as OK.
  dlg->SetEscapeId(wxID_OK);
  dlg->CentreOnParent();
  return dlg;
}

int CLogInfoDlg::DoModal() {
  Create()->ShowModal();
  m_pDialog->Destroy();
  m_pDialog = nullptr;
  // IDOK is returned however the dialog was closed.
  return IDOK;
}
