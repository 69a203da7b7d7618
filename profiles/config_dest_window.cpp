// The transfer-profile page's own controls: the direction radio buttons 1110 and 1111.
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include "profiles/config_dest.h"
#include "profiles/config_page_window.h"

CConfigDestPage::CConfigDestPage(CConfigDest& config) : CConfigPage(config), m_dest(config) {}

void CConfigDestPage::CreateExtraControls(wxWindow* parent, wxSizer* pSizer) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* send = new wxRadioButton(parent, IDC_SEND, wxString::FromUTF8("サーバーへの送信(&X)"), wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
  auto* receive = new wxRadioButton(parent, IDC_RECEIVE, wxString::FromUTF8("サーバーからの受信(&R)"));
  row->Add(send, 0, wxRIGHT, 16);
  row->Add(receive, 0);
  pSizer->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 7);
  send->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_dest.OnDirectionClicked(1); });
  receive->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_dest.OnDirectionClicked(0); });
}
