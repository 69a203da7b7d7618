// The transfer-profile page's own controls: the direction radio buttons 1110 and 1111.
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include "platform/dialog_texts.h"
#include "profiles/config_dest.h"
#include "profiles/config_page_window.h"
#include "resources/resource_ids.h"

namespace {
// Looks up the control's text in the transfer page's dialog texts and converts it from UTF-8.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_TRANSFER_PAGE, control)); }
}  // namespace

CConfigDestPage::CConfigDestPage(CConfigDest& config) : CConfigPage(config), m_dest(config) {}

void CConfigDestPage::CreateExtraControls(wxWindow* parent, wxSizer* pSizer) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP starts a group, so the two buttons exclude each other.
  auto* send = new wxRadioButton(parent, IDC_SEND, Text(IDC_SEND), wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
  auto* receive = new wxRadioButton(parent, IDC_RECEIVE, Text(IDC_RECEIVE));
  row->Add(send, 0, wxRIGHT, 16);
  row->Add(receive, 0);
  pSizer->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 7);
  // Clicks are forwarded as 1 (send) or 0 (receive). The model may refuse the change and check the
  // old button again.
  send->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_dest.OnDirectionClicked(1); });
  receive->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_dest.OnDirectionClicked(0); });
}
