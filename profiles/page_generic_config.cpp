#include "profiles/page_generic_config.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "profiles/config.h"
#include "profiles/dialog_controls_window.h"
#include "profiles/transfer_profile_io.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kTabIcon = 3;

wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }
}  // namespace

CPageGenericConfig::CPageGenericConfig() : PropertyPage(IDD) { SetTitle(plat::LoadString(IDS_GENERAL_PAGE_TITLE)); }

void CPageGenericConfig::LoadTabIcon() {
  if (IConfigAppResources* res = CConfig::GetAppResources())
    SetTabIcon(res->GetSmallImageList(), res->GetSmallImagePos(kTabIcon));
}

void CPageGenericConfig::SetHidden(bool hidden) { m_bHidden = hidden; }

BOOL CPageGenericConfig::WriteProfile(plat::IniFile& ini) {
  return transfer_profile::WriteGeneric(ini, {m_bStopOnError, m_nThreadCount, m_bAutoExit});
}

void CPageGenericConfig::ReadProfile(const plat::IniFile& ini) {
  transfer_profile::GenericSettings s;
  transfer_profile::ReadGeneric(ini, s);
  m_bStopOnError = s.stopOnError;
  m_nThreadCount = s.threadCount;
  m_bAutoExit = s.autoExit;
}

std::optional<int> CPageGenericConfig::ParseThreadCount(std::string_view text) {
  std::size_t b = text.find_first_not_of(" \t");
  std::size_t e = text.find_last_not_of(" \t");
  if (b == std::string_view::npos) return std::nullopt;
  text = text.substr(b, e - b + 1);
  if (text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  int n = transfer_profile::ParseDecimal(text);
  if (n < kMinThreads || n > kMaxThreads) return std::nullopt;
  return n;
}

std::string CPageGenericConfig::RangeMessage() {
  return plat::FormatMessage(plat::LoadString(IDS_INT_RANGE), {std::int64_t{kMinThreads}, std::int64_t{kMaxThreads}});
}

bool CPageGenericConfig::OnSetActive() {
  if (m_bHidden) return false;
  return PropertyPage::OnSetActive();
}

void CPageGenericConfig::CreateControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* threads = new wxStaticBoxSizer(wxVERTICAL, parent, W("同時転送数"));
  wxWindow* tbox = threads->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(tbox, wxID_ANY, W("サーバー数(&T) :")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(new wxTextCtrl(tbox, IDC_GENERAL_THREADS, wxEmptyString, wxDefaultPosition, wxSize(80, -1), 0,
                          wxTextValidator(wxFILTER_DIGITS)),
           0, wxALIGN_CENTER_VERTICAL);
  threads->Add(row, 0, wxALL, 4);
  threads->Add(new wxStaticText(tbox, wxID_ANY,
                                W("ファイルの転送を同時に行う数を指定します。\nこの数を大きくすると、"
                                  "ネットワーク負荷がかかる場合があります。")),
               0, wxALL, 4);
  top->Add(threads, 0, wxEXPAND | wxALL, 6);

  auto* errors = new wxStaticBoxSizer(wxVERTICAL, parent, W("エラー発生時の対応"));
  wxWindow* ebox = errors->GetStaticBox();
  errors->Add(new wxCheckBox(ebox, IDC_GENERAL_STOP_ON_ERROR, W("エラー発生時に処理を中止(&E)")), 0, wxALL, 4);
  errors->Add(new wxStaticText(ebox, wxID_ANY,
                               W("ファイルの転送が失敗した場合に、転送を中止するかどうかを指定します。")),
              0, wxALL, 4);
  top->Add(errors, 0, wxEXPAND | wxALL, 6);

  // The automatic-exit group is kept but never shown.
  (new wxCheckBox(parent, IDC_AUTO_EXIT, W("転送終了時にアプリケーションを終了(&E)")))->Hide();

  parent->SetSizer(top);
}

bool CPageGenericConfig::DoDataExchange(bool save) {
  wxWindow* w = GetWindow();
  auto* threads = dynamic_cast<wxTextCtrl*>(w->FindWindow(IDC_GENERAL_THREADS));
  auto* stop = dynamic_cast<wxCheckBox*>(w->FindWindow(IDC_GENERAL_STOP_ON_ERROR));
  auto* autoExit = dynamic_cast<wxCheckBox*>(w->FindWindow(IDC_AUTO_EXIT));
  if (!threads || !stop || !autoExit) return true;
  if (!save) {
    stop->SetValue(m_bStopOnError != 0);
    threads->ChangeValue(wxString::Format("%d", m_nThreadCount));
    autoExit->SetValue(m_bAutoExit != 0);
    return true;
  }
  m_bStopOnError = stop->GetValue();
  std::optional<int> count = ParseThreadCount(threads->GetValue().ToStdString());
  if (!count) {
    ProfileUi().ShowMessage(WindowParent(w), RangeMessage(), GetTitle(), IProfileUi::Icon::Error);
    threads->SetFocus();
    threads->SelectAll();
    return false;
  }
  m_nThreadCount = *count;
  m_bAutoExit = autoExit->GetValue();
  return true;
}
