// Windows of the server, volume and disk pages: read-only edits and plain check boxes for the
// share's information, the five edits of the server page.
#include "transfer/server_pages_view.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/dialog_texts.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "transfer/server_item.h"

namespace {
wxString Text(int dialog, int control) { return wxString::FromUTF8(plat::DialogText(dialog, control)); }

wxStaticText* Label(wxWindow* parent, const wxString& text) { return new wxStaticText(parent, wxID_ANY, text); }

// Its height is held at the one it is made with: made on a sheet already shown, the toolkit
// would ask for half as much again, and the page would outgrow the sheet's first page.
wxTextCtrl* ReadOnlyEdit(wxWindow* parent, int id, const std::string& cp932) {
  // The 200-pixel width is only a starting request: the callers add the edit with proportion 1 and
  // wxEXPAND in a growable column, so it widens with the page.
  auto* edit = new wxTextCtrl(parent, id, plat::gui::ToWx(cp932), wxDefaultPosition, wxSize(200, -1), wxTE_READONLY);
  edit->SetMinSize(edit->GetBestSize());
  return edit;
}

// A plain check box the user cannot change.
wxCheckBox* Flag(wxWindow* parent, int id, const wxString& label, BOOL value) {
  // The box is left enabled and clickable, but the handler below puts back the value it was made
  // with on every click.
  auto* box = new wxCheckBox(parent, id, label);
  box->SetValue(value != FALSE);
  // value is captured by copy, so the handler does not depend on the caller's variable. Any
  // nonzero BOOL counts as checked, so a value of 2 shows a tick just as 1 does.
  box->Bind(wxEVT_CHECKBOX, [box, value](wxCommandEvent&) { box->SetValue(value != FALSE); });
  return box;
}

// "label  [edit]  バイト" rows of the disk page.
void SizeRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int id, const std::string& text) {
  // The unit label fills the third column, which is why the disk page builds its size grid with
  // three columns rather than two.
  grid->Add(Label(parent, label), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(ReadOnlyEdit(parent, id, text), 1, wxEXPAND);
  grid->Add(Label(parent, Text(IDD_DISK_SPACE_PAGE, IDT_BYTES_UNIT)), 0, wxALIGN_CENTER_VERTICAL);
}
}  // namespace

// The page takes its data from the query page once, here. Its tab icon is the volume query page's
// own icon, looked up in the app's small image list.
CVolumePageWindow::CVolumePageWindow(const CPageVolume& volume)
    : PropertyPage(IDD_VOLUME_INFO_PAGE), m_data(volume.GetData()) {
  SetTitle(plat::LoadString(IDS_VOLUME_INFO));
  SetTabIcon(&theApp.m_imlSmall, theApp.SmallImagePos(CPageVolume::kTabIcon));
}

void CVolumePageWindow::CreateControls(wxWindow* parent) {
  const VolumePageData& d = m_data;
  // Two columns with 6-pixel gaps. Only column 1, the edits, is growable, so the labels keep their
  // natural width and the edits take any extra width.
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  auto row = [&](const wxString& label, int id, const std::string& text) {
    grid->Add(Label(parent, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(ReadOnlyEdit(parent, id, text), 1, wxEXPAND);
  };
  row(Text(IDD_VOLUME_INFO_PAGE, IDT_VOLUME_PATH_LABEL), IDC_VOLUME_PATH, d.m_strPath);
  row(Text(IDD_VOLUME_INFO_PAGE, IDT_VOLUME_NAME_LABEL), IDC_VOLUME_NAME, d.m_strVolumeName);
  // The serial number is shown in decimal: a serial of 0x1A2B appears as 6699.
  row(Text(IDD_VOLUME_INFO_PAGE, IDT_SERIAL_NUMBER_LABEL), IDC_VOLUME_SERIAL, std::to_string(d.m_dwSerialNumber));
  row(Text(IDD_VOLUME_INFO_PAGE, IDT_NAME_LENGTH_LABEL), IDC_VOLUME_MAX_NAME_LENGTH,
      std::to_string(d.m_dwMaxNameLength));
  row(Text(IDD_VOLUME_INFO_PAGE, IDT_FILE_SYSTEM_LABEL), IDC_VOLUME_FILE_SYSTEM, d.m_strFileSystem);

  // The flags in two columns, so that the page is no taller than the sheet's first page.
  auto* flags = new wxFlexGridSizer(2, 2, 12);
  // The flags' labels are looked up by the check box's own control id, whereas the rows above use
  // separate label ids.
  auto flag = [&](int id, const wxString& label, BOOL value) { flags->Add(Flag(parent, id, label, value)); };
  // Eleven flags in two columns give six rows, the last holding one box.
  flag(IDC_VOLUME_CASE_PRESERVED, Text(IDD_VOLUME_INFO_PAGE, IDC_VOLUME_CASE_PRESERVED), d.m_bCasePreserved);
  flag(IDC_VOLUME_CASE_SENSITIVE, Text(IDD_VOLUME_INFO_PAGE, IDC_VOLUME_CASE_SENSITIVE), d.m_bCaseSensitive);
  flag(IDC_VOLUME_UNICODE, Text(IDD_VOLUME_INFO_PAGE, IDC_VOLUME_UNICODE), d.m_bUnicode);
  flag(IDC_VOLUME_ACL, Text(IDD_VOLUME_INFO_PAGE, IDC_VOLUME_ACL), d.m_bAcl);
  flag(IDC_VOLUME_FILE_COMPRESSION, Text(IDD_VOLUME_INFO_PAGE, IDC_VOLUME_FILE_COMPRESSION), d.m_bFileCompression);
  flag(IDC_VOLUME_COMPRESSED, Text(IDD_VOLUME_INFO_PAGE, IDC_VOLUME_COMPRESSED), d.m_bCompressedVolume);
  flag(IDC_VOLUME_ENCRYPTION, Text(IDD_VOLUME_INFO_PAGE, IDC_VOLUME_ENCRYPTION), d.m_bEncryption);
  flag(IDC_VOLUME_OBJECT_IDS, Text(IDD_VOLUME_INFO_PAGE, IDC_VOLUME_OBJECT_IDS), d.m_bObjectIds);
  flag(IDC_VOLUME_REPARSE_POINTS, Text(IDD_VOLUME_INFO_PAGE, IDC_VOLUME_REPARSE_POINTS), d.m_bReparsePoints);
  flag(IDC_VOLUME_SPARSE_FILES, Text(IDD_VOLUME_INFO_PAGE, IDC_VOLUME_SPARSE_FILES), d.m_bSparseFiles);
  flag(IDC_VOLUME_DISK_QUOTAS, Text(IDD_VOLUME_INFO_PAGE, IDC_VOLUME_DISK_QUOTAS), d.m_bDiskQuotas);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxEXPAND | wxALL, 7);
  // With no top border, the gap between the two blocks is only the grid's 7-pixel bottom border.
  top->Add(flags, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  // The page's window owns the sizer from here on and lays out every control added above.
  parent->SetSizer(top);
}

// The controls were made from the members and are read-only: nothing to exchange.
bool CVolumePageWindow::DoDataExchange(bool) { return true; }

CDiskPageWindow::CDiskPageWindow(const CPageDisk& disk) : PropertyPage(IDD_DISK_SPACE_PAGE), m_data(disk.GetData()) {
  SetTitle(plat::LoadString(IDS_DISK_SPACE));
  SetTabIcon(&theApp.m_imlSmall, theApp.SmallImagePos(CPageDisk::kTabIcon));
}

void CDiskPageWindow::CreateControls(wxWindow* parent) {
  const DiskPageData& d = m_data;
  auto* folder = new wxFlexGridSizer(2, 6, 6);
  folder->AddGrowableCol(1);
  folder->Add(Label(parent, Text(IDD_DISK_SPACE_PAGE, IDT_FOLDER_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  folder->Add(ReadOnlyEdit(parent, IDC_DISK_FOLDER, d.m_strFolder), 1, wxEXPAND);
  auto* sizes = new wxFlexGridSizer(3, 6, 6);
  sizes->AddGrowableCol(1);
  SizeRow(parent, sizes, Text(IDD_DISK_SPACE_PAGE, IDT_TOTAL_SIZE_LABEL), IDC_DISK_TOTAL, d.m_strTotal);
  // An empty label leaves the first cell blank, so the short form of the total sits under the full
  // total, with its own unit label.
  SizeRow(parent, sizes, wxString(), IDC_DISK_TOTAL_SHORT, d.m_strTotalShort);
  SizeRow(parent, sizes, Text(IDD_DISK_SPACE_PAGE, IDT_FREE_SIZE_LABEL), IDC_DISK_FREE, d.m_strFree);
  SizeRow(parent, sizes, wxString(), IDC_DISK_FREE_SHORT, d.m_strFreeShort);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(folder, 0, wxEXPAND | wxALL, 7);
  top->Add(sizes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  parent->SetSizer(top);
}

bool CDiskPageWindow::DoDataExchange(bool) { return true; }

// Unlike the query pages, this page keeps editable texts in its own members, filled by Attach.
CPageServer::CPageServer() : PropertyPage(IDD_SERVER_PROFILE_PAGE) {
  SetTitle(plat::LoadString(IDS_PROFILE));
  SetTabIcon(&theApp.m_imlSmall, theApp.SmallImagePos(kTabIcon));
}

void CPageServer::Attach(CServerItem* server) {
  m_pServer = server;
  // With a null server, the previous texts are kept and the page is not tied to any record.
  if (!server) return;
  m_strAccount = server->GetAccount();
  m_strPassword = server->GetPassword();
  m_strPasswordConfirm = server->GetPasswordConfirm();
  m_strName = server->GetName();
  m_strShare = server->GetValue();
}

void CPageServer::CreateControls(wxWindow* parent) {
  // The owner is a parameter because the share and login edits are children of their group's
  // static box, not of the page.
  auto edit = [&](wxWindow* owner, int id, long style = 0) {
    return new wxTextCtrl(owner, id, wxEmptyString, wxDefaultPosition, wxSize(220, -1), style);
  };
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* nameRow = new wxFlexGridSizer(2, 6, 6);
  nameRow->AddGrowableCol(1);
  nameRow->Add(Label(parent, Text(IDD_SERVER_PROFILE_PAGE, IDT_NAME_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  // The slots of m_edits must stay in the order name, share, account, password, confirmation:
  // DoDataExchange pairs them by index with its members array.
  m_edits[0] = edit(parent, IDC_ITEM_NAME);
  nameRow->Add(m_edits[0], 1, wxEXPAND);
  top->Add(nameRow, 0, wxEXPAND | wxALL, 7);

  auto* connection = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDD_SERVER_PROFILE_PAGE, IDT_CONNECTION_GROUP));
  wxWindow* box = connection->GetStaticBox();
  connection->Add(Label(box, Text(IDD_SERVER_PROFILE_PAGE, IDT_CONNECTION_NOTE)), 0, wxALL, 4);
  connection->Add(Label(box, Text(IDD_SERVER_PROFILE_PAGE, IDT_SHARE_FORM)), 0, wxLEFT | wxRIGHT, 4);
  auto* shareRow = new wxFlexGridSizer(2, 6, 6);
  shareRow->AddGrowableCol(1);
  shareRow->Add(Label(box, Text(IDD_SERVER_PROFILE_PAGE, IDT_SHARE_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  m_edits[1] = edit(box, IDC_ITEM_VALUE);
  shareRow->Add(m_edits[1], 1, wxEXPAND);
  connection->Add(shareRow, 0, wxEXPAND | wxALL, 4);
  top->Add(connection, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);

  auto* login = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDD_SERVER_PROFILE_PAGE, IDT_LOGIN_GROUP));
  box = login->GetStaticBox();
  login->Add(Label(box, Text(IDD_SERVER_PROFILE_PAGE, IDT_LOGIN_NOTE)), 0, wxALL, 4);
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  grid->Add(Label(box, Text(IDD_SERVER_PROFILE_PAGE, IDT_USER_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  m_edits[2] = edit(box, IDC_SERVER_ACCOUNT);
  grid->Add(m_edits[2], 1, wxEXPAND);
  grid->Add(Label(box, Text(IDD_SERVER_PROFILE_PAGE, IDT_PASSWORD_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  m_edits[3] = edit(box, IDC_SERVER_PASSWORD, wxTE_PASSWORD);
  grid->Add(m_edits[3], 1, wxEXPAND);
  grid->Add(Label(box, Text(IDD_SERVER_PROFILE_PAGE, IDT_CONFIRM_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  m_edits[4] = edit(box, IDC_SERVER_PASSWORD_CONFIRM, wxTE_PASSWORD);
  grid->Add(m_edits[4], 1, wxEXPAND);
  login->Add(grid, 0, wxEXPAND | wxALL, 4);
  top->Add(login, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  parent->SetSizer(top);
}

bool CPageServer::OnInitDialog() {
  // The base class runs first, so the controls exist before they are disabled.
  PropertyPage::OnInitDialog();
  // A server cannot be changed while its view runs.
  if (m_pServer) {
    // With no server attached, the edits stay enabled.
    bool enable = !m_pServer->IsOwnerRunning();
    for (wxTextCtrl* e : m_edits) {
      if (e) e->Enable(enable);
    }
  }
  return true;
}

bool CPageServer::DoDataExchange(bool saveAndValidate) {
  // Same order as m_edits: index 0 is the name, 1 the share, 2 the account, 3 the password and 4
  // the confirmation.
  std::string* members[5] = {&m_strName, &m_strShare, &m_strAccount, &m_strPassword, &m_strPasswordConfirm};
  if (!saveAndValidate) {
    for (int i = 0; i < 5; ++i) {
      // ChangeValue fills the edit without raising a text-changed event.
      if (m_edits[i]) m_edits[i]->ChangeValue(plat::gui::ToWx(*members[i]));
    }
    return true;
  }
  std::string texts[5];
  for (int i = 0; i < 5; ++i) {
    // Once OnDestroyWindow has cleared the slots, saving reads nothing and keeps the members as
    // they are.
    if (!m_edits[i]) return true;
    auto text = plat::gui::FromWx(m_edits[i]->GetValue());
    // FromWx gives no value for text that cannot be converted. The page then names the fault, puts
    // the cursor in that edit and refuses to close; the edits after it are not read.
    if (!text) {
      plat::gui::MessageBox(GetWindow(), plat::LoadString(IDS_BAD_CHARACTERS), GetTitle(), MB_OK | MB_ICONERROR);
      m_edits[i]->SetFocus();
      return false;
    }
    texts[i] = *text;
  }
  if (m_pServer) {
    // The page shows the refusal itself, on its own fields, before the item stores the texts.
    if (auto refusal = m_pServer->CheckFields(texts[0], texts[1], texts[2], texts[3], texts[4])) {
      plat::gui::MessageBox(GetWindow(), refusal->text, plat::LoadString(IDS_SERVER_SETTINGS), MB_OK | MB_ICONERROR);
      for (wxTextCtrl* e : m_edits) {
        if (e && e->GetId() == refusal->controlId) e->SetFocus();
      }
      return false;
    }
    // A false result here returns without a message of the page's own.
    if (!m_pServer->ValidateAndStore(texts[0], texts[1], texts[2], texts[3], texts[4])) return false;
  }
  // The members change only after every check has passed, so refused input never reaches them.
  // With no server attached, the texts are kept unchecked.
  for (int i = 0; i < 5; ++i) *members[i] = texts[i];
  return true;
}

void CPageServer::OnDestroyWindow() {
  // Clearing the slots keeps OnInitDialog and DoDataExchange from touching edits whose windows are
  // gone.
  for (wxTextCtrl*& e : m_edits) e = nullptr;
}
