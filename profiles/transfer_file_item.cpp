#include "profiles/transfer_file_item.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "platform/cp932.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "profiles/transfer_entry_rules.h"
#include "resources/resource_ids.h"

using namespace transfer_entry;

namespace {

const int kOptionBoxes[] = {IDC_SKIP_IF_NEWER, IDC_SKIP_IF_SAME, IDC_OVERWRITE_READONLY};
const int kConditionRadios[] = {IDC_COPY_ALWAYS, IDC_COPY_IF_EXISTS, IDC_COPY_IF_MISSING};
const char* const kPatterns[] = {"catalog.*", "*.vr?", "*.vrn", "*.vrs", "*.vrc", "*.wbt", "*.ini", "*.exe", "*.dll"};

void AddUnique(std::vector<std::string>& list, const std::string& text) {
  if (text.empty()) return;
  for (const std::string& s : list)
    if (plat::cp932::EqualsNoCase(s, text)) return;
  list.push_back(text);
}

wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }
}  // namespace

CTransferFileItem::CTransferFileItem(wxWindow* pParent) : CItemDlg(IDD, pParent) {
  m_serverDirs.SetName("ServerDir");
  m_serverDirs.Load();
  m_localDirs.SetName("LocalDir");
  m_localDirs.Load();
}

// The recent lists are written when OK adds to them, merged with what other entries stored
// meanwhile, so nothing is left to save here.
CTransferFileItem::~CTransferFileItem() = default;

std::string CTransferFileItem::GetTargetDir() const { return m_strValue; }
std::string CTransferFileItem::GetSourceDir() const { return m_strName; }
int CTransferFileItem::GetFlags() const { return m_nFlags; }
void CTransferFileItem::SetFlags(int flags) { m_nFlags = flags; }
void CTransferFileItem::SetSubdirectories(int subdirectories) { m_bSubdirectories = subdirectories; }
int CTransferFileItem::GetSubdirectories() const { return m_bSubdirectories; }

std::string CTransferFileItem::GetFilePattern() const { return m_bAllFiles ? "*.*" : m_strPattern; }

void CTransferFileItem::SetFilePattern(const std::string& pattern) {
  if (IsAllFilesPattern(pattern)) {
    m_bAllFiles = 1;
    m_strPattern.clear();
  } else {
    m_bAllFiles = 0;
    m_strPattern = pattern;
  }
}

void CTransferFileItem::SetServerDirsForTarget(const std::vector<std::string>* dirs) {
  if (dirs) m_pTargetServerDirs = dirs;
}
void CTransferFileItem::SetServerDirsForSource(const std::vector<std::string>* dirs) {
  if (dirs) m_pSourceServerDirs = dirs;
}

void CTransferFileItem::ShowDetails(bool show) {
  wxDialog* dlg = GetDialogWindow();
  if (!dlg || !m_pDetails || !dlg->GetSizer()) return;
  dlg->GetSizer()->Show(m_pDetails, show, true);
  dlg->Layout();
  dlg->GetSizer()->SetSizeHints(dlg);
  dlg->Fit();
}

void CTransferFileItem::EnablePattern(bool allFiles) {
  Fields().Enable(IDC_PATTERN, !allFiles);
  Fields().Enable(IDC_BROWSE_FILE, !allFiles);
}

CRecentProfileList& CTransferFileItem::ListNamed(const char* name) {
  return std::string(name) == "ServerDir" ? m_serverDirs : m_localDirs;
}

void CTransferFileItem::AddChoices(std::vector<std::string>& choices, const std::vector<std::string>* known,
                                   const CRecentProfileList& recent) {
  if (known)
    for (const std::string& dir : *known) AddUnique(choices, dir);
  for (int i = 0; i < recent.GetCount(); ++i) AddUnique(choices, recent.GetAt(i));
}

BOOL CTransferFileItem::OnInitDialog() {
  CItemDlg::OnInitDialog();
  if (!m_bShowDetails) ShowDetails(false);

  Fields().SetText(IDC_DIRECTION_NOTE, plat::LoadString(DirectionNoteId(m_nDirection)));
  EnablePattern(m_bAllFiles != 0);
  BrowseButtons buttons = VisibleBrowseButtons(m_nDirection);
  Fields().Show(IDC_BROWSE_SOURCE, buttons.source);
  Fields().Show(IDC_BROWSE_FILE, buttons.file);
  Fields().Show(IDC_BROWSE_TARGET, buttons.target);

  m_aSourceChoices.clear();
  m_aTargetChoices.clear();
  AddChoices(m_aTargetChoices, m_pTargetServerDirs, ListNamed(TargetListName(m_nDirection)));
  AddChoices(m_aSourceChoices, m_pSourceServerDirs, ListNamed(SourceListName(m_nDirection)));
  if (wxDialog* dlg = GetDialogWindow()) {
    const std::pair<int, const std::vector<std::string>*> combos[] = {{IDC_ITEM_NAME, &m_aSourceChoices},
                                                                       {IDC_ITEM_VALUE, &m_aTargetChoices}};
    for (auto [id, choices] : combos)
      if (auto* combo = dynamic_cast<wxComboBox*>(dlg->FindWindow(id)))
        for (const std::string& dir : *choices) combo->Append(plat::gui::ToWx(dir));
  }

  bool options = !(m_nFlags & kCopyIfMissing);
  for (int id : kOptionBoxes) Fields().Enable(id, options);
  return DoDataExchange(FALSE);
}

BOOL CTransferFileItem::DoDataExchange(BOOL bSaveAndValidate) {
  CDialogFields& f = Fields();
  if (!bSaveAndValidate) {
    f.SetText(IDC_ITEM_NAME, m_strName);
    f.SetText(IDC_ITEM_VALUE, m_strValue);
    f.SetText(IDC_PATTERN, m_strPattern);
    f.SetCheck(IDC_SUBDIRS, m_bSubdirectories != 0);
    f.SetCheck(IDC_ENTRY_DETAILS, m_bShowDetails != 0);
    int radio = ConditionRadioFor(m_nFlags);
    for (int id : kConditionRadios) f.SetCheck(id, id == radio);
    if (radio == 0 && GetDialogWindow() && m_pNoCondition)
      static_cast<wxRadioButton*>(m_pNoCondition)->SetValue(true);
    f.SetCheck(IDC_SKIP_IF_NEWER, (m_nFlags & kSkipIfNewer) != 0);
    f.SetCheck(IDC_SKIP_IF_SAME, (m_nFlags & kSkipIfSame) != 0);
    f.SetCheck(IDC_OVERWRITE_READONLY, (m_nFlags & kOverwriteReadOnly) != 0);
    f.SetCheck(IDC_ALL_FILES, m_bAllFiles != 0);
    f.SetCheck(IDC_USE_PATTERN, m_bAllFiles == 0);
    return TRUE;
  }

  const std::string caption = plat::LoadString(IDS_ENTRY_CAPTION);
  std::string source, target, pattern;
  if (!ReadField(IDC_ITEM_NAME, source, caption) || !ReadField(IDC_ITEM_VALUE, target, caption) ||
      !ReadField(IDC_PATTERN, pattern, caption))
    return FALSE;
  bool allFiles = f.GetCheck(IDC_ALL_FILES) != 0;
  if (std::optional<Refusal> refusal = Validate(source, target, pattern, allFiles))
    return FailField(refusal->controlId, plat::LoadString(refusal->stringId), caption);

  int radio = 0;
  for (int id : kConditionRadios)
    if (f.GetCheck(id)) {
      radio = id;
      break;
    }
  m_nFlags = ComposeFlags(radio, f.GetCheck(IDC_SKIP_IF_NEWER) != 0, f.GetCheck(IDC_SKIP_IF_SAME) != 0,
                          f.GetCheck(IDC_OVERWRITE_READONLY) != 0);
  m_strName = source;
  m_strValue = target;
  m_strPattern = pattern;
  m_bSubdirectories = f.GetCheck(IDC_SUBDIRS) != 0;
  m_bAllFiles = allFiles;
  m_bShowDetails = f.GetCheck(IDC_ENTRY_DETAILS) != 0;
  RememberFolder(SourceListName(m_nDirection), source);
  RememberFolder(TargetListName(m_nDirection), target);
  return TRUE;
}

// Adds the folder to the stored list as it is now (other entries may have added to it since this
// one loaded it), so no entry's folders are lost.
void CTransferFileItem::RememberFolder(const char* listName, const std::string& folder) {
  CRecentProfileList stored;
  stored.SetName(listName);
  stored.Load();
  stored.Add(folder);
  stored.Save();
  ListNamed(listName) = stored;
}

void CTransferFileItem::OnPatternRadio(bool allFiles) { EnablePattern(allFiles); }

void CTransferFileItem::OnConditionRadio(int id) {
  for (int box : kOptionBoxes) Fields().Enable(box, OptionsEnabled(id));
}

void CTransferFileItem::OnDetailsClicked() {
  m_bShowDetails = Fields().GetCheck(IDC_ENTRY_DETAILS) != 0;
  ShowDetails(m_bShowDetails != 0);
}

void CTransferFileItem::OnBrowseFolder(int buttonId) {
  wxDialog* dlg = GetDialogWindow();
  unsigned title = m_nDirection == 0 ? IDS_BROWSE_RECEIVE : IDS_BROWSE_SEND;
  wxDirDialog chooser(dlg, plat::gui::ToWx(plat::LoadString(title)), wxEmptyString,
                      wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (chooser.ShowModal() != wxID_OK) return;
  std::optional<std::string> folder = plat::gui::FromWx(chooser.GetPath());
  if (!folder) return;
  Fields().SetText(buttonId == IDC_BROWSE_SOURCE ? IDC_ITEM_NAME : IDC_ITEM_VALUE, *folder);
}

void CTransferFileItem::OnBrowseFile() {
  CFileDialogRequest request;
  request.bOpen = true;
  request.strFilter = plat::LoadString(IDS_ALL_FILES_FILTER);
  request.strInitialDir = Fields().GetText(IDC_ITEM_NAME);
  std::string path;
  if (!ProfileUi().BrowseFile(GetDialogWindow(), request, path)) return;
  auto [folder, name] = SplitPickedFile(path);
  Fields().SetText(IDC_PATTERN, name);
  Fields().SetText(IDC_ITEM_NAME, folder);
}

std::string CTransferFileItem::GetDialogCaption() const { return plat::cp932::FromUtf8("転送するファイル").value_or(""); }

void CTransferFileItem::CreateControls(wxDialog* dlg, wxSizer* body) {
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

  dlg->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnPatternRadio(true); }, IDC_ALL_FILES);
  dlg->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnPatternRadio(false); }, IDC_USE_PATTERN);
  for (int id : kConditionRadios)
    dlg->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { OnConditionRadio(id); }, id);
  dlg->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnDetailsClicked(); }, IDC_ENTRY_DETAILS);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFolder(IDC_BROWSE_SOURCE); }, IDC_BROWSE_SOURCE);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFolder(IDC_BROWSE_TARGET); }, IDC_BROWSE_TARGET);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFile(); }, IDC_BROWSE_FILE);
}
