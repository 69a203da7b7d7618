// The windows of a server: dialog 1019 and the property sheet, built when they are shown.
#include "transfer/server_item_window.h"

#include <memory>

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/dialog_texts.h"
#include "platform/gui/property_sheet.h"
#include "profiles/config.h"
#include "profiles/dialog_controls_window.h"
#include "resources/resource_ids.h"
#include "transfer/page_log.h"
#include "transfer/page_log_window.h"
#include "transfer/server_item.h"
#include "transfer/server_pages_view.h"

namespace {
// The dialog text of a control of dialog IDD_SERVER_ITEM, taken as UTF-8.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_SERVER_ITEM, control)); }
}  // namespace

CServerItemWindow::CServerItemWindow(CServerItem& item) : CItemDlgWindow(item) {}

int RunServerSheet(CServerItem& server) {
  CPageServer serverPage;
  serverPage.Attach(&server);
  // The sheet's own copies: a job running meanwhile may replace or clear what it published.
  const std::unique_ptr<CPageVolume> volume = server.GetShareInfo().MakeVolumePage();
  const std::unique_ptr<CPageDisk> disk = server.GetShareInfo().MakeDiskPage();
  std::unique_ptr<CVolumePageWindow> volumePage;
  std::unique_ptr<CDiskPageWindow> diskPage;
  // A page window is made only for a page the last job produced, so the sheet has between two and
  // four pages.
  if (volume) volumePage = std::make_unique<CVolumePageWindow>(*volume);
  if (disk) diskPage = std::make_unique<CDiskPageWindow>(*disk);
  CPageLogWindow logPage(*server.GetLogPage());

  // The sheet's parent is the window of the item's parent controls, else the owner page's fields
  // window, else none.
  wxWindow* parent = WindowOf(server.GetParentControls());
  if (!parent && server.GetOwnerPage()) parent = FieldsWindow(server.GetOwnerPage()->Fields());
  plat::gui::PropertySheet sheet(IDS_SERVER_INFO, parent);
  sheet.SetPropertiesTitle();
  sheet.AddPage(&serverPage);
  if (volumePage) sheet.AddPage(volumePage.get());
  if (diskPage) sheet.AddPage(diskPage.get());
  sheet.AddPage(&logPage);
  // The pages are locals of this function and stay alive until the modal sheet returns.
  return sheet.DoModal();
}

// Three sections stack in the body: the name row, the connection box with the share, and the login
// box with account, password and confirmation.
void CServerItemWindow::CreateFields(wxDialog* pDialog, wxSizer* pBody) {
  auto label = [&](wxWindow* parent, int text) { return new wxStaticText(parent, wxID_ANY, Text(text)); };
  auto edit = [&](wxWindow* parent, int id, long style = 0) {
    // Each edit starts 220 pixels wide; its growable grid column lets it widen with the dialog.
    return new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(220, -1), style);
  };

  // Two columns (label, edit) with 6-pixel gaps.
  auto* nameRow = new wxFlexGridSizer(2, 6, 6);
  nameRow->AddGrowableCol(1);
  nameRow->Add(label(pDialog, IDT_NAME_LABEL), 0, wxALIGN_CENTER_VERTICAL);
  nameRow->Add(edit(pDialog, IDC_ITEM_NAME), 1, wxEXPAND);
  pBody->Add(nameRow, 0, wxEXPAND | wxBOTTOM, 8);

  auto* connection = new wxStaticBoxSizer(wxVERTICAL, pDialog, Text(IDT_CONNECTION_GROUP));
  // The controls inside a static box sizer are made as children of its box, not of the dialog.
  wxWindow* box = connection->GetStaticBox();
  connection->Add(label(box, IDT_CONNECTION_NOTE), 0, wxALL, 4);
  auto* shareRow = new wxFlexGridSizer(2, 6, 6);
  shareRow->AddGrowableCol(1);
  shareRow->Add(label(box, IDT_SHARE_LABEL), 0, wxALIGN_CENTER_VERTICAL);
  shareRow->Add(edit(box, IDC_ITEM_VALUE), 1, wxEXPAND);
  connection->Add(shareRow, 0, wxEXPAND | wxALL, 4);
  pBody->Add(connection, 0, wxEXPAND | wxBOTTOM, 8);

  auto* login = new wxStaticBoxSizer(wxVERTICAL, pDialog, Text(IDT_LOGIN_GROUP));
  box = login->GetStaticBox();
  login->Add(label(box, IDT_LOGIN_NOTE), 0, wxALL, 4);
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  grid->Add(label(box, IDT_USER_LABEL), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(edit(box, IDC_SERVER_ACCOUNT), 1, wxEXPAND);
  grid->Add(label(box, IDT_PASSWORD_LABEL), 0, wxALIGN_CENTER_VERTICAL);
  // wxTE_PASSWORD masks what is typed in both password fields.
  grid->Add(edit(box, IDC_SERVER_PASSWORD, wxTE_PASSWORD), 1, wxEXPAND);
  grid->Add(label(box, IDT_CONFIRM_LABEL), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(edit(box, IDC_SERVER_PASSWORD_CONFIRM, wxTE_PASSWORD), 1, wxEXPAND);
  login->Add(grid, 0, wxEXPAND | wxALL, 4);
  pBody->Add(login, 0, wxEXPAND);
}
