/*
 * Holds one transfer entry and runs its edit dialog without any window. OnInitDialog sets the
 * direction note and the browse buttons, builds the two folder choice lists, then calls
 * DoDataExchange(FALSE) to push the stored fields into the controls. On OK, DoDataExchange(TRUE)
 * reads the three texts and asks transfer_entry::Validate for the first refusal. It then composes
 * the flags, stores the fields and adds both folders to the recent lists chosen by direction. The
 * control handlers change only enabling, field texts and the details choice; every other member
 * waits for OK.
 */
#include "profiles/transfer_file_item.h"

#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/string_table.h"
#include "profiles/transfer_entry_rules.h"
#include "resources/resource_ids.h"

using namespace transfer_entry;

namespace {

// These three are enabled or disabled together, following the chosen copy condition.
const int kOptionBoxes[] = {IDC_SKIP_IF_NEWER, IDC_SKIP_IF_SAME, IDC_OVERWRITE_READONLY};
// Searched in this order when reading back, so the first checked radio wins.
const int kConditionRadios[] = {IDC_COPY_ALWAYS, IDC_COPY_IF_EXISTS, IDC_COPY_IF_MISSING};

// Empty texts are skipped, and so is any text already listed under a case-blind comparison, so the
// first spelling seen stays: "D:\Data" then "d:\data" leaves only "D:\Data".
void AddUnique(std::vector<std::string>& list, const std::string& text) {
  if (text.empty()) return;
  for (const std::string& s : list)
    if (plat::cp932::EqualsNoCase(s, text)) return;
  list.push_back(text);
}
}  // namespace

// Both recent lists load here, so the choices built at OnInitDialog already hold the stored
// folders.
CTransferFileItem::CTransferFileItem() : CItemDlg(IDD) {
  m_serverDirs.SetName("ServerDir");
  m_serverDirs.Load();
  m_localDirs.SetName("LocalDir");
  m_localDirs.Load();
}

// The recent lists are written when OK adds to them, merged with what other entries stored
// meanwhile, so nothing is left to save here.
CTransferFileItem::~CTransferFileItem() = default;

// The source folder lives in the base item's name and the target folder in its value.
std::string CTransferFileItem::GetTargetDir() const { return m_strValue; }
std::string CTransferFileItem::GetSourceDir() const { return m_strName; }
int CTransferFileItem::GetFlags() const { return m_nFlags; }
void CTransferFileItem::SetFlags(int flags) { m_nFlags = flags; }
void CTransferFileItem::SetSubdirectories(int subdirectories) { m_bSubdirectories = subdirectories; }
int CTransferFileItem::GetSubdirectories() const { return m_bSubdirectories; }

// The kept pattern text is ignored here while all files are taken, though GetPatternText still
// returns it.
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

// Records the wish and tells the view; the window reads it back through DetailsVisible.
void CTransferFileItem::ShowDetails(bool show) {
  m_bDetailsVisible = show;
  NotifyView();
}

void CTransferFileItem::EnablePattern(bool allFiles) {
  Fields().Enable(IDC_PATTERN, !allFiles);
  Fields().Enable(IDC_BROWSE_FILE, !allFiles);
}

// Any name other than "ServerDir" gives the local list, including unknown names.
CRecentProfileList& CTransferFileItem::ListNamed(const char* name) {
  return std::string(name) == "ServerDir" ? m_serverDirs : m_localDirs;
}

// Known server folders come first, then recent ones, each only once: known {"\\srv\a"} and recent
// {"\\SRV\A", "\\srv\b"} give {"\\srv\a", "\\srv\b"}.
void CTransferFileItem::AddChoices(std::vector<std::string>& choices, const std::vector<std::string>* known,
                                   const CRecentProfileList& recent) {
  if (known)
    for (const std::string& dir : *known) AddUnique(choices, dir);
  for (int i = 0; i < recent.GetCount(); ++i) AddUnique(choices, recent.GetAt(i));
}

BOOL CTransferFileItem::OnInitDialog() {
  CItemDlg::OnInitDialog();
  ShowDetails(m_bShowDetails != 0);

  Fields().SetText(IDC_DIRECTION_NOTE, plat::LoadString(DirectionNoteId(m_nDirection)));
  EnablePattern(m_bAllFiles != 0);
  BrowseButtons buttons = VisibleBrowseButtons(m_nDirection);
  Fields().Show(IDC_BROWSE_SOURCE, buttons.source);
  Fields().Show(IDC_BROWSE_FILE, buttons.file);
  Fields().Show(IDC_BROWSE_TARGET, buttons.target);

  // Rebuilt on each open, so a reopened dialog offers folders remembered by an earlier OK.
  m_aSourceChoices.clear();
  m_aTargetChoices.clear();
  AddChoices(m_aTargetChoices, m_pTargetServerDirs, ListNamed(TargetListName(m_nDirection)));
  AddChoices(m_aSourceChoices, m_pSourceServerDirs, ListNamed(SourceListName(m_nDirection)));

  // Only the kCopyIfMissing bit decides here, whatever other condition bits the stored flags hold.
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
    // When ConditionRadioFor gives 0, all three radios end up unchecked.
    for (int id : kConditionRadios) f.SetCheck(id, id == radio);
    f.SetCheck(IDC_SKIP_IF_NEWER, (m_nFlags & kSkipIfNewer) != 0);
    f.SetCheck(IDC_SKIP_IF_SAME, (m_nFlags & kSkipIfSame) != 0);
    f.SetCheck(IDC_OVERWRITE_READONLY, (m_nFlags & kOverwriteReadOnly) != 0);
    f.SetCheck(IDC_ALL_FILES, m_bAllFiles != 0);
    f.SetCheck(IDC_USE_PATTERN, m_bAllFiles == 0);
    return TRUE;
  }

  // All three texts are read before any check; a failed read returns FALSE before any member
  // changes.
  const std::string caption = plat::LoadString(IDS_ENTRY_CAPTION);
  std::string source, target, pattern;
  if (!ReadField(IDC_ITEM_NAME, source, caption) || !ReadField(IDC_ITEM_VALUE, target, caption) ||
      !ReadField(IDC_PATTERN, pattern, caption))
    return FALSE;
  bool allFiles = f.GetCheck(IDC_ALL_FILES) != 0;
  // Only the first failure is reported; its control gets the focus and nothing is stored.
  if (std::optional<Refusal> refusal = Validate(source, target, pattern, allFiles))
    return FailField(refusal->controlId, plat::LoadString(refusal->stringId), caption);

  // Stays 0 when no condition radio is checked; ComposeFlags takes 0 as no condition.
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
  // The pattern text is kept even while all files are taken, so it shows again the next time the
  // dialog opens.
  m_strPattern = pattern;
  m_bSubdirectories = f.GetCheck(IDC_SUBDIRS) != 0;
  m_bAllFiles = allFiles;
  m_bShowDetails = f.GetCheck(IDC_ENTRY_DETAILS) != 0;
  // Both folders are remembered on every successful OK, even when they are unchanged.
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
  // The member list takes the merged copy, so the next open offers this folder too.
  ListNamed(listName) = stored;
}

void CTransferFileItem::OnPatternRadio(bool allFiles) { EnablePattern(allFiles); }

void CTransferFileItem::OnConditionRadio(int id) {
  for (int box : kOptionBoxes) Fields().Enable(box, OptionsEnabled(id));
}

void CTransferFileItem::OnDetailsClicked() {
  // Unlike the other handlers, this changes a stored member at once, before OK.
  m_bShowDetails = Fields().GetCheck(IDC_ENTRY_DETAILS) != 0;
  ShowDetails(m_bShowDetails != 0);
}

void CTransferFileItem::OnBrowseFolder(int buttonId) {
  // The title depends only on the direction (0 is receive), not on which button was pressed.
  unsigned title = m_nDirection == 0 ? IDS_BROWSE_RECEIVE : IDS_BROWSE_SEND;
  std::string folder;
  if (!Context().Ui().BrowseFolder(Fields().GetControls(), plat::LoadString(title), folder)) return;
  // Any button other than IDC_BROWSE_SOURCE fills the target field.
  Fields().SetText(buttonId == IDC_BROWSE_SOURCE ? IDC_ITEM_NAME : IDC_ITEM_VALUE, folder);
}

void CTransferFileItem::OnBrowseFile() {
  CFileDialogRequest request;
  request.bOpen = true;
  request.strFilter = plat::LoadString(IDS_ALL_FILES_FILTER);
  // The picker starts in the source folder as currently typed.
  request.strInitialDir = Fields().GetText(IDC_ITEM_NAME);
  std::string path;
  if (!Context().Ui().BrowseFile(Fields().GetControls(), request, path)) return;
  // "/data/in/a.txt" puts "/data/in" into the source field and "a.txt" into the pattern.
  auto [folder, name] = SplitPickedFile(path);
  Fields().SetText(IDC_PATTERN, name);
  Fields().SetText(IDC_ITEM_NAME, folder);
}

std::string CTransferFileItem::GetDialogCaption() const {
  // A caption that cannot be converted gives an empty string.
  return plat::cp932::FromUtf8(plat::DialogText(IDD_TRANSFER_FILE_ITEM, IDT_CAPTION)).value_or("");
}

