// The transfer entry's dialog 1046.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "platform/gui/wx_text.h"
#include "profiles/item_dlg_window.h"
#include "profiles/transfer_entry_rules.h"
#include "profiles/transfer_file_item.h"
#include "resources/resource_ids.h"

namespace {
const int kConditionRadios[] = {IDC_COPY_ALWAYS, IDC_COPY_IF_EXISTS, IDC_COPY_IF_MISSING};
const char* const kPatterns[] = {"catalog.*", "*.vr?", "*.vrn", "*.vrs", "*.vrc", "*.wbt", "*.ini", "*.exe", "*.dll"};

wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }
}  // namespace

CTransferFileItemWindow::CTransferFileItemWindow(CTransferFileItem& item) : CItemDlgWindow(item), m_entry(item) {}

void CTransferFileItemWindow::StateChanged() {
  wxDialog* dlg = GetDialog();
  if (!dlg || !m_pDetails || !dlg->GetSizer()) return;
  dlg->GetSizer()->Show(m_pDetails, m_entry.DetailsVisible(), true);
  dlg->Layout();
  dlg->GetSizer()->SetSizeHints(dlg);
  dlg->Fit();
}

void CTransferFileItemWindow::OnInitDone() {
  wxDialog* dlg = GetDialog();
  const std::pair<int, const std::vector<std::string>*> combos[] = {{IDC_ITEM_NAME, &m_entry.GetSourceChoices()},
                                                                     {IDC_ITEM_VALUE, &m_entry.GetTargetChoices()}};
  for (auto [id, choices] : combos)
    if (auto* combo = dynamic_cast<wxComboBox*>(dlg->FindWindow(id)))
      for (const std::string& dir : *choices) combo->Append(plat::gui::ToWx(dir));
  if (transfer_entry::ConditionRadioFor(m_entry.GetFlags()) == 0 && m_pNoCondition)
    static_cast<wxRadioButton*>(m_pNoCondition)->SetValue(true);
}

void CTransferFileItemWindow::CreateControls(wxDialog* dlg, wxSizer* body) {
  auto label = [&](wxWindow* parent, const char* text) { return new wxStaticText(parent, wxID_ANY, W(text)); };
  auto folderRow = [&](const char* text, int comboId, int buttonId) {
    body->Add(label(dlg, text), 0, wxTOP, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxComboBox(dlg, comboId, wxEmptyString, wxDefaultPosition, wxSize(320, -1), 0, nullptr,
                            wxCB_DROPDOWN | wxCB_SORT),
             1, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxButton(dlg, buttonId, W("参照(&R)...")), 0, wxLEFT, 4);
    body->Add(row, 0, wxEXPAND);
  };

  body->Add(new wxStaticText(dlg, IDC_DIRECTION_NOTE, wxEmptyString), 0, wxEXPAND | wxBOTTOM, 4);
  folderRow("転送元ディレクトリ(&S) :", IDC_ITEM_NAME, IDC_BROWSE_SOURCE);
  body->Add(new wxCheckBox(dlg, IDC_SUBDIRS, W("サブディレクトリも対象(&C)")), 0, wxTOP, 4);
  folderRow("転送先ディレクトリ(&T) :", IDC_ITEM_VALUE, IDC_BROWSE_TARGET);
  body->Add(new wxCheckBox(dlg, IDC_ENTRY_DETAILS, W("詳細(&I)")), 0, wxTOP, 6);

  m_pDetails = new wxBoxSizer(wxVERTICAL);
  auto* files = new wxStaticBoxSizer(wxVERTICAL, dlg, W("転送するファイル"));
  wxWindow* fbox = files->GetStaticBox();
  files->Add(new wxRadioButton(fbox, IDC_ALL_FILES, W("ディレクトリのすべてのファイルを転送(&A)"), wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP));
  auto* patternRow = new wxBoxSizer(wxHORIZONTAL);
  patternRow->Add(new wxRadioButton(fbox, IDC_USE_PATTERN, W("転送するファイル名(パターン)(&P) : ")), 0,
                  wxALIGN_CENTER_VERTICAL);
  wxArrayString patterns;
  for (const char* p : kPatterns) patterns.Add(p);
  patternRow->Add(new wxComboBox(fbox, IDC_PATTERN, wxEmptyString, wxDefaultPosition, wxSize(140, -1), patterns,
                                 wxCB_DROPDOWN),
                  1, wxALIGN_CENTER_VERTICAL);
  patternRow->Add(new wxButton(fbox, IDC_BROWSE_FILE, W("参照(&E)...")), 0, wxLEFT, 4);
  files->Add(patternRow, 0, wxEXPAND | wxTOP, 2);
  files->Add(label(fbox, "ファイル名を指定した場合には、*や?などのワイルドカードを使用することができます。"), 0,
             wxTOP, 4);
  m_pDetails->Add(files, 0, wxEXPAND | wxTOP, 4);

  auto* cond = new wxStaticBoxSizer(wxVERTICAL, dlg, W("ファイルを転送する条件"));
  wxWindow* cbox = cond->GetStaticBox();
  cond->Add(new wxRadioButton(cbox, IDC_COPY_ALWAYS, W("常に転送(&A)"), wxDefaultPosition, wxDefaultSize,
                              wxRB_GROUP));
  cond->Add(new wxRadioButton(cbox, IDC_COPY_IF_EXISTS, W("転送先ディレクトリにファイルが存在する場合に転送(&B)")));
  cond->Add(new wxRadioButton(cbox, IDC_COPY_IF_MISSING, W("転送先ディレクトリにファイルが存在しない場合に転送(&N)")));
  // Stands for "no condition chosen", which a group of radio buttons cannot show otherwise.
  auto* none = new wxRadioButton(cbox, wxID_ANY, wxEmptyString);
  none->Hide();
  m_pNoCondition = none;
  cond->Add(new wxCheckBox(cbox, IDC_SKIP_IF_NEWER, W("新しいファイルが存在する場合には転送しない(&W)")), 0, wxTOP, 4);
  cond->Add(new wxCheckBox(cbox, IDC_SKIP_IF_SAME, W("サイズとタイムスタンプが同じ場合には転送しない(&D)")));
  cond->Add(new wxCheckBox(cbox, IDC_OVERWRITE_READONLY, W("読み込み専用、システム属性ファイルも上書き(&F)")));
  m_pDetails->Add(cond, 0, wxEXPAND | wxTOP, 4);
  body->Add(m_pDetails, 0, wxEXPAND);

  dlg->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_entry.OnPatternRadio(true); }, IDC_ALL_FILES);
  dlg->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_entry.OnPatternRadio(false); }, IDC_USE_PATTERN);
  for (int id : kConditionRadios)
    dlg->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { m_entry.OnConditionRadio(id); }, id);
  dlg->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_entry.OnDetailsClicked(); }, IDC_ENTRY_DETAILS);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_entry.OnBrowseFolder(IDC_BROWSE_SOURCE); }, IDC_BROWSE_SOURCE);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_entry.OnBrowseFolder(IDC_BROWSE_TARGET); }, IDC_BROWSE_TARGET);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_entry.OnBrowseFile(); }, IDC_BROWSE_FILE);
}
