#include "profiles/page_log_config.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "profiles/config.h"
#include "profiles/dialog_controls_window.h"
#include "profiles/transfer_profile_io.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kTabIcon = 17;

wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }
}  // namespace

CPageLogConfig::CPageLogConfig() : PropertyPage(IDD) { SetTitle(plat::LoadString(IDS_LOG_PAGE_TITLE)); }

void CPageLogConfig::LoadTabIcon() {
  if (IConfigAppResources* res = CConfig::GetAppResources())
    SetTabIcon(res->GetSmallImageList(), res->GetSmallImagePos(kTabIcon));
}

void CPageLogConfig::SetHidden(bool hidden) { m_bHidden = hidden; }

BOOL CPageLogConfig::WriteProfile(plat::IniFile& ini) {
  return transfer_profile::WriteLog(ini, {m_strFolder, m_bError, m_bInfo, m_bNotice, m_bReport, m_bAutoSave});
}

void CPageLogConfig::ReadProfile(const plat::IniFile& ini) {
  transfer_profile::LogSettings s;
  transfer_profile::ReadLog(ini, s);
  m_strFolder = s.folder;
  m_bError = s.error;
  m_bInfo = s.info;
  m_bNotice = s.notice;
  m_bReport = s.report;
  m_bAutoSave = s.autoSave;
}

void CPageLogConfig::EnableFolder() {
  if (wxWindow* w = GetWindow())
    for (int id : {IDC_LOG_FOLDER, IDC_LOG_BROWSE})
      if (wxWindow* c = w->FindWindow(id)) c->Enable(m_bAutoSave != 0);
}

void CPageLogConfig::OnAutoSaveClicked() {
  m_bAutoSave = !m_bAutoSave;
  EnableFolder();
}

void CPageLogConfig::OnBrowse() {
  wxWindow* w = GetWindow();
  wxDirDialog chooser(w, plat::gui::ToWx(plat::LoadString(IDS_BROWSE_LOG_FOLDER)), wxEmptyString,
                      wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (chooser.ShowModal() != wxID_OK) return;
  if (auto* folder = w ? dynamic_cast<wxTextCtrl*>(w->FindWindow(IDC_LOG_FOLDER)) : nullptr)
    folder->ChangeValue(chooser.GetPath());
}

bool CPageLogConfig::OnSetActive() {
  if (m_bHidden) return false;
  return PropertyPage::OnSetActive();
}

bool CPageLogConfig::OnInitDialog() {
  bool result = PropertyPage::OnInitDialog();
  EnableFolder();
  return result;
}

void CPageLogConfig::CreateControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* events = new wxStaticBoxSizer(wxVERTICAL, parent, W("ログ取得対象のイベント"));
  wxWindow* ebox = events->GetStaticBox();
  auto* grid = new wxGridSizer(2, 4, 16);
  grid->Add(new wxCheckBox(ebox, IDC_INFO, W("一般情報(&I)")));
  grid->Add(new wxCheckBox(ebox, IDC_LOG_NOTICE, W("注意情報(&N)")));
  grid->Add(new wxCheckBox(ebox, IDC_ERROR, W("エラー情報(&E)")));
  grid->Add(new wxCheckBox(ebox, IDC_LOG_REPORT, W("統計情報(&S)")));
  events->Add(grid, 0, wxALL, 4);
  events->Add(new wxStaticText(ebox, wxID_ANY,
                               W("一般情報を選択すると、全ファイルの転送情報が取得されますので注意してください。")),
              0, wxALL, 4);
  top->Add(events, 0, wxEXPAND | wxALL, 6);

  auto* save = new wxStaticBoxSizer(wxVERTICAL, parent, W("ログファイルの保存"));
  wxWindow* sbox = save->GetStaticBox();
  save->Add(new wxCheckBox(sbox, IDC_AUTO_SAVE, W("転送終了時にログを自動保存(&L)")), 0, wxALL, 4);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(sbox, wxID_ANY, W("ディレクトリ名(&D) :")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(new wxTextCtrl(sbox, IDC_LOG_FOLDER, wxEmptyString, wxDefaultPosition, wxSize(240, -1)), 1,
           wxALIGN_CENTER_VERTICAL);
  row->Add(new wxButton(sbox, IDC_LOG_BROWSE, W("参照(&F)...")), 0, wxLEFT, 4);
  save->Add(row, 0, wxEXPAND | wxALL, 4);
  top->Add(save, 0, wxEXPAND | wxALL, 6);
  parent->SetSizer(top);

  parent->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAutoSaveClicked(); }, IDC_AUTO_SAVE);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_LOG_BROWSE);
}

bool CPageLogConfig::DoDataExchange(bool save) {
  wxWindow* w = GetWindow();
  auto* folder = dynamic_cast<wxTextCtrl*>(w->FindWindow(IDC_LOG_FOLDER));
  if (!folder) return true;
  const std::pair<int, int*> boxes[] = {
      {IDC_ERROR, &m_bError}, {IDC_INFO, &m_bInfo}, {IDC_LOG_NOTICE, &m_bNotice}, {IDC_LOG_REPORT, &m_bReport},
      {IDC_AUTO_SAVE, &m_bAutoSave}};
  if (!save) {
    folder->ChangeValue(plat::gui::ToWx(m_strFolder));
    for (auto [id, member] : boxes)
      if (auto* box = dynamic_cast<wxCheckBox*>(w->FindWindow(id))) box->SetValue(*member != 0);
    return true;
  }
  std::optional<std::string> text = plat::gui::FromWx(folder->GetValue());
  if (!text) {
    ProfileUi().ShowMessage(WindowParent(w), plat::LoadString(IDS_BAD_CHARACTERS), GetTitle(), IProfileUi::Icon::Error);
    folder->SetFocus();
    return false;
  }
  m_strFolder = *text;
  for (auto [id, member] : boxes)
    if (auto* box = dynamic_cast<wxCheckBox*>(w->FindWindow(id))) *member = box->GetValue();
  return true;
}
