// Windows of the server, volume and disk pages: read-only edits and plain check boxes for the
// share's information, the five edits of the server page.
#include "transfer/server_pages_view.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "transfer/server_item.h"

namespace {

wxStaticText* Label(wxWindow* parent, const char* utf8) { return new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(utf8)); }

wxTextCtrl* ReadOnlyEdit(wxWindow* parent, int id, const std::string& cp932) {
  return new wxTextCtrl(parent, id, plat::gui::ToWx(cp932), wxDefaultPosition, wxSize(200, -1), wxTE_READONLY);
}

// A plain check box the user cannot change.
wxCheckBox* Flag(wxWindow* parent, int id, const char* utf8, BOOL value) {
  auto* box = new wxCheckBox(parent, id, wxString::FromUTF8(utf8));
  box->SetValue(value != FALSE);
  box->Bind(wxEVT_CHECKBOX, [box, value](wxCommandEvent&) { box->SetValue(value != FALSE); });
  return box;
}

// "label  [edit]  バイト" rows of the disk page.
void SizeRow(wxWindow* parent, wxFlexGridSizer* grid, const char* label, int id, const std::string& text) {
  grid->Add(Label(parent, label), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(ReadOnlyEdit(parent, id, text), 1, wxEXPAND);
  grid->Add(Label(parent, "バイト"), 0, wxALIGN_CENTER_VERTICAL);
}
}  // namespace

CVolumePageWindow::CVolumePageWindow(const CPageVolume& volume)
    : PropertyPage(IDD_VOLUME_INFO_PAGE), m_data(volume.GetData()) {
  SetTitle(plat::LoadString(IDS_VOLUME_INFO));
  SetTabIcon(&theApp.m_imlSmall, theApp.SmallImagePos(CPageVolume::kTabIcon));
}

void CVolumePageWindow::CreateControls(wxWindow* parent) {
  const VolumePageData& d = m_data;
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  auto row = [&](const char* label, int id, const std::string& text) {
    grid->Add(Label(parent, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(ReadOnlyEdit(parent, id, text), 1, wxEXPAND);
  };
  row("ボリュームのパス :", IDC_VOLUME_PATH, d.m_strPath);
  row("ボリューム名(&V) :", IDC_VOLUME_NAME, d.m_strVolumeName);
  row("シリアル番号(&S) :", IDC_VOLUME_SERIAL, std::to_string(d.m_dwSerialNumber));
  row("ファイル名最大長(&M) :", IDC_VOLUME_MAX_NAME_LENGTH, std::to_string(d.m_dwMaxNameLength));
  row("ファイルシステム名(&F) :", IDC_VOLUME_FILE_SYSTEM, d.m_strFileSystem);

  auto* flags = new wxBoxSizer(wxVERTICAL);
  auto flag = [&](int id, const char* label, BOOL value) { flags->Add(Flag(parent, id, label, value), 0, wxBOTTOM, 3); };
  flag(IDC_VOLUME_CASE_PRESERVED, "ファイル名の大文字/小文字の違いを保存", d.m_bCasePreserved);
  flag(IDC_VOLUME_CASE_SENSITIVE, "ファイル名の大文字/小文字の違いを区別", d.m_bCaseSensitive);
  flag(IDC_VOLUME_UNICODE, "Unicodeファイル名をサポート", d.m_bUnicode);
  flag(IDC_VOLUME_ACL, "アクセス制御リスト(ACL)をサポート", d.m_bAcl);
  flag(IDC_VOLUME_FILE_COMPRESSION, "ファイル圧縮をサポート", d.m_bFileCompression);
  flag(IDC_VOLUME_COMPRESSED, "圧縮ボリューム", d.m_bCompressedVolume);
  flag(IDC_VOLUME_ENCRYPTION, "暗号化ファイルシステム(EFS)をサポート", d.m_bEncryption);
  flag(IDC_VOLUME_OBJECT_IDS, "オブジェクトIDをサポート", d.m_bObjectIds);
  flag(IDC_VOLUME_REPARSE_POINTS, "リパースポイントをサポート", d.m_bReparsePoints);
  flag(IDC_VOLUME_SPARSE_FILES, "スパースファイルをサポート", d.m_bSparseFiles);
  flag(IDC_VOLUME_DISK_QUOTAS, "ディスク使用量の割り当てをサポート", d.m_bDiskQuotas);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxEXPAND | wxALL, 7);
  top->Add(flags, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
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
  folder->Add(Label(parent, "ディレクトリ名 :"), 0, wxALIGN_CENTER_VERTICAL);
  folder->Add(ReadOnlyEdit(parent, IDC_DISK_FOLDER, d.m_strFolder), 1, wxEXPAND);
  auto* sizes = new wxFlexGridSizer(3, 6, 6);
  sizes->AddGrowableCol(1);
  SizeRow(parent, sizes, "総容量(&C) :", IDC_DISK_TOTAL, d.m_strTotal);
  SizeRow(parent, sizes, "", IDC_DISK_TOTAL_SHORT, d.m_strTotalShort);
  SizeRow(parent, sizes, "空き容量(&F) :", IDC_DISK_FREE, d.m_strFree);
  SizeRow(parent, sizes, "", IDC_DISK_FREE_SHORT, d.m_strFreeShort);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(folder, 0, wxEXPAND | wxALL, 7);
  top->Add(sizes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  parent->SetSizer(top);
}

bool CDiskPageWindow::DoDataExchange(bool) { return true; }

CPageServer::CPageServer() : PropertyPage(IDD_SERVER_PROFILE_PAGE) {
  SetTitle(plat::LoadString(IDS_PROFILE));
  SetTabIcon(&theApp.m_imlSmall, theApp.SmallImagePos(kTabIcon));
}

void CPageServer::Attach(CServerItem* server) {
  m_pServer = server;
  if (!server) return;
  m_strAccount = server->GetAccount();
  m_strPassword = server->GetPassword();
  m_strPasswordConfirm = server->GetPasswordConfirm();
  m_strName = server->GetName();
  m_strShare = server->GetValue();
}

void CPageServer::CreateControls(wxWindow* parent) {
  auto edit = [&](wxWindow* owner, int id, long style = 0) {
    return new wxTextCtrl(owner, id, wxEmptyString, wxDefaultPosition, wxSize(220, -1), style);
  };
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* nameRow = new wxFlexGridSizer(2, 6, 6);
  nameRow->AddGrowableCol(1);
  nameRow->Add(Label(parent, "名前(&N) :"), 0, wxALIGN_CENTER_VERTICAL);
  m_edits[0] = edit(parent, IDC_ITEM_NAME);
  nameRow->Add(m_edits[0], 1, wxEXPAND);
  top->Add(nameRow, 0, wxEXPAND | wxALL, 7);

  auto* connection = new wxStaticBoxSizer(wxVERTICAL, parent, wxString::FromUTF8("接続情報"));
  wxWindow* box = connection->GetStaticBox();
  connection->Add(Label(box, "Varnel Controlがインストールされている共有をUNCパスで指定します。"), 0, wxALL, 4);
  connection->Add(Label(box, "\\\\サーバー名\\共有名"), 0, wxLEFT | wxRIGHT, 4);
  auto* shareRow = new wxFlexGridSizer(2, 6, 6);
  shareRow->AddGrowableCol(1);
  shareRow->Add(Label(box, "共有名(&S) :\n(UNCパス)"), 0, wxALIGN_CENTER_VERTICAL);
  m_edits[1] = edit(box, IDC_ITEM_VALUE);
  shareRow->Add(m_edits[1], 1, wxEXPAND);
  connection->Add(shareRow, 0, wxEXPAND | wxALL, 4);
  top->Add(connection, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);

  auto* login = new wxStaticBoxSizer(wxVERTICAL, parent, wxString::FromUTF8("ログイン情報"));
  box = login->GetStaticBox();
  login->Add(Label(box, "次の情報でサーバーに接続します。\n\nこの情報を入力しない場合には、現在のログオン名とパスワードが使用されます。"),
             0, wxALL, 4);
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  grid->Add(Label(box, "アカウント(&A) :"), 0, wxALIGN_CENTER_VERTICAL);
  m_edits[2] = edit(box, IDC_SERVER_ACCOUNT);
  grid->Add(m_edits[2], 1, wxEXPAND);
  grid->Add(Label(box, "パスワード(&P) :"), 0, wxALIGN_CENTER_VERTICAL);
  m_edits[3] = edit(box, IDC_SERVER_PASSWORD, wxTE_PASSWORD);
  grid->Add(m_edits[3], 1, wxEXPAND);
  grid->Add(Label(box, "パスワードの確認(&C) :"), 0, wxALIGN_CENTER_VERTICAL);
  m_edits[4] = edit(box, IDC_SERVER_PASSWORD_CONFIRM, wxTE_PASSWORD);
  grid->Add(m_edits[4], 1, wxEXPAND);
  login->Add(grid, 0, wxEXPAND | wxALL, 4);
  top->Add(login, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  parent->SetSizer(top);
}

bool CPageServer::OnInitDialog() {
  PropertyPage::OnInitDialog();
  // A server cannot be changed while its view runs.
  if (m_pServer) {
    bool enable = !m_pServer->IsOwnerRunning();
    for (wxTextCtrl* e : m_edits) {
      if (e) e->Enable(enable);
    }
  }
  return true;
}

bool CPageServer::DoDataExchange(bool saveAndValidate) {
  std::string* members[5] = {&m_strName, &m_strShare, &m_strAccount, &m_strPassword, &m_strPasswordConfirm};
  if (!saveAndValidate) {
    for (int i = 0; i < 5; ++i) {
      if (m_edits[i]) m_edits[i]->ChangeValue(plat::gui::ToWx(*members[i]));
    }
    return true;
  }
  std::string texts[5];
  for (int i = 0; i < 5; ++i) {
    if (!m_edits[i]) return true;
    auto text = plat::gui::FromWx(m_edits[i]->GetValue());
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
    if (!m_pServer->ValidateAndStore(texts[0], texts[1], texts[2], texts[3], texts[4])) return false;
  }
  for (int i = 0; i < 5; ++i) *members[i] = texts[i];
  return true;
}

void CPageServer::OnDestroyWindow() {
  for (wxTextCtrl*& e : m_edits) e = nullptr;
}
