/*
 * Holds a profile page's entries, its file path and its recent list, and moves them between the
 * file, the page's list control and the entry dialogs. The entries are owned by m_aItems, while
 * each list row keeps a raw pointer to its entry, so rows and array have to change in step.
 * Opening clears everything and then reads the file through ReadProfile. Saving writes through
 * WriteProfile and records the path as recent. The modified flag tracks unsaved edits, and
 * SaveModified asks before they are dropped. ApplySettings loads the captions, the file-dialog
 * texts and the recent list for the page kind.
 */
#include "profiles/config.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

CConfig::CConfig(const CProfileContext& context, UINT nTemplateId) : m_context(context), m_nTemplateId(nTemplateId) {
  // The start folder of the file dialogs stays AppProfileDir() until ApplySettings replaces it.
  m_strInitialDir = AppProfileDir();
}

// The recent list is saved on destruction, so the paths added by opening and saving are kept
// without an explicit write.
CConfig::~CConfig() { WriteRecentList(); }

void CConfig::SetWindowHalf(std::unique_ptr<IConfigPageWindow> pWindow) { m_pWindowHalf = std::move(pWindow); }

void CConfig::ApplySettings(const CConfigSettings& s) {
  m_strCaption = plat::LoadString(s.nCaptionId);
  m_strKind = s.strKind;
  m_nTabIcon = s.nTabIcon;
  m_nRowIcon = s.nRowIcon;
  m_strFilter = plat::LoadString(s.nFilterId);
  m_strDefaultFileName = s.strDefaultFileName;
  m_strDefaultExt = s.strDefaultExt;
  // An id of zero means no title, and the string stays empty rather than loading a string 0.
  m_strOpenTitle = s.nOpenTitleId ? plat::LoadString(s.nOpenTitleId) : std::string();
  m_strSaveTitle = s.nSaveTitleId ? plat::LoadString(s.nSaveTitleId) : std::string();
  m_strInitialDir = s.strInitialDir;
  m_strPathLabelUtf8 = s.strPathLabelUtf8;
  // The recent list is named after the kind, so each profile kind keeps a list of its own, loaded
  // here.
  m_recentList.SetName(m_strKind);
  m_recentList.Load();
}

// ---- Contract ----

BOOL CConfig::HasProfilePath() const { return !m_strProfilePath.empty(); }

std::string CConfig::GetProfileKind() const { return m_strKind; }

BOOL CConfig::SaveProfile(const std::string& path) {
  if (WriteProfile(path)) {
    SetModifiedFlag(false);
    AddRecentProfile(path);
    return TRUE;
  }
  // The changes are not in any file yet: the modified flag stays as it was.
  ShowMessageOf(plat::FormatMessage(plat::LoadString(IDS_CANNOT_OPEN_PROFILE), {path}),
                plat::LoadString(IDS_SAVE_PROFILE), IProfileUi::Icon::Error);
  return FALSE;
}

BOOL CConfig::SaveProfileAs() {
  std::string path;
  if (!BrowseSaveFile(path)) return FALSE;
  return SaveProfile(path);
}

void CConfig::SetHideInWizard(bool bHide) { m_bHideInWizard = bHide ? TRUE : FALSE; }

std::string CConfig::GetRecentProfile(int index) const { return m_recentList.GetAt(index); }

int CConfig::GetRecentProfileCount() const { return m_recentList.GetCount(); }

BOOL CConfig::IsModified() const { return m_bModified; }

void CConfig::SetModifiedFlag(bool bModified) { m_bModified = bModified ? TRUE : FALSE; }

// TRUE means the caller may go on: nothing was modified, the user chose to drop the changes, or
// the save-as succeeded. FALSE means browsing was cancelled or writing failed, and the changes
// remain.
BOOL CConfig::SaveModified() {
  if (!IsModified()) return TRUE;
  if (!AskPageYesNo(plat::LoadString(IDS_SAVE_CHANGES), IProfileUi::Icon::Question)) {
    SetModifiedFlag(false);  // the user chose to drop the changes
    return TRUE;
  }
  return SaveProfileAs();  // clears the flag only when the profile was written
}

std::string CConfig::GetProfilePath() const { return m_strProfilePath; }

CFileDialogRequest CConfig::MakeFileDialogRequest(bool bOpen) const {
  CFileDialogRequest r;
  r.bOpen = bOpen;
  r.strFilter = m_strFilter;
  r.strDefaultExt = m_strDefaultExt;
  r.strInitialDir = m_strInitialDir;
  r.strTitle = bOpen ? m_strOpenTitle : m_strSaveTitle;
  r.strFileName.clear();  // every display starts with an empty file name
  return r;
}

BOOL CConfig::BrowseSaveFile(std::string& path) {
  path.clear();
  std::string chosen;
  // The chosen path is copied out only on success, so a cancelled dialog leaves path empty.
  if (!Context().Ui().BrowseFile(m_fields.GetControls(), MakeFileDialogRequest(false), chosen)) return FALSE;
  path = chosen;
  return TRUE;
}

BOOL CConfig::BrowseOpenFile(std::string& path) {
  path.clear();
  std::string chosen;
  if (!Context().Ui().BrowseFile(m_fields.GetControls(), MakeFileDialogRequest(true), chosen)) return FALSE;
  path = chosen;
  return TRUE;
}

void CConfig::ResetProfile() { RemoveAllItems(); }

// Ownership passes to the caller; an index out of range returns null and leaves the array
// unchanged. List rows are not touched here.
std::unique_ptr<CItemDlg> CConfig::RemoveItemAt(int index) {
  if (index < 0 || index >= static_cast<int>(m_aItems.size())) return nullptr;
  std::unique_ptr<CItemDlg> item = std::move(m_aItems[static_cast<size_t>(index)]);
  m_aItems.erase(m_aItems.begin() + index);
  return item;
}

int CConfig::AddItem(std::unique_ptr<CItemDlg> pItem) {
  if (pItem) pItem->SetContext(m_context);
  m_aItems.push_back(std::move(pItem));
  // The returned index is the entry's position in m_aItems, not a list row.
  return static_cast<int>(m_aItems.size()) - 1;
}

CItemDlg* CConfig::GetItemAt(int index) const {
  if (index < 0 || index >= static_cast<int>(m_aItems.size())) return nullptr;
  return m_aItems[static_cast<size_t>(index)].get();
}

int CConfig::GetItemCount() const { return static_cast<int>(m_aItems.size()); }

// Names are compared ignoring case in CP932, skipping pExcept so that an entry being edited does
// not clash with itself; with "CURDIR" already present, a new "curdir" gives TRUE.
BOOL CConfig::ItemNameExists(const std::string& name, const CItemDlg* pExcept) const {
  for (const auto& p : m_aItems) {
    if (p.get() != pExcept && plat::cp932::EqualsNoCase(p->GetName(), name)) return TRUE;
  }
  return FALSE;
}

BOOL CConfig::OpenRecentProfile() {
  // An empty recent list counts as success and leaves the page empty.
  if (m_recentList.GetCount() == 0) return TRUE;
  return OpenProfile(m_recentList.GetFirst());
}

BOOL CConfig::OpenProfile(const std::string& path) {
  m_bReadDamaged = false;
  // Clearing first means a failed read leaves neither entries nor a path; ReadProfile takes no
  // argument, so the path is set before the call.
  RemoveAllItems();
  m_strProfilePath = path;
  if (ReadProfile()) {
    AddRecentProfile(path);
    return TRUE;
  }
  m_strProfilePath.clear();
  return FALSE;
}

bool CConfig::LoadProfileFile(plat::IniFile& ini) {
  // No path counts as success with nothing loaded. Damaged data sets m_bReadDamaged and still
  // succeeds with whatever was read; a missing file or folder succeeds as an empty profile; any
  // other error fails.
  if (m_strProfilePath.empty() || ini.LoadTextFile(m_strProfilePath)) return true;
  const DWORD error = plat::GetLastError();
  if (error == ERROR_INVALID_DATA) m_bReadDamaged = true;  // read for what it could
  return error == ERROR_INVALID_DATA || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void CConfig::WriteRecentList() { m_recentList.Save(); }

void CConfig::AddRecentProfile(const std::string& path) { m_recentList.Add(path); }

BOOL CConfig::PrepareWizardPage() { return m_bHideInWizard ? FALSE : TRUE; }

// The result is negative, zero or positive. A null entry sorts before any other, and columns other
// than 0 and 1 compare equal.
int CConfig::CompareItems(int column, CItemDlg* pA, CItemDlg* pB) const {
  if (pA == pB) return 0;
  if (!pA) return -1;
  if (!pB) return 1;
  switch (column) {
    case 0:
      return plat::cp932::CompareNoCase(pA->GetName(), pB->GetName());
    case 1:
      return plat::cp932::CompareNoCase(pA->GetValue(), pB->GetValue());
    default:
      return 0;
  }
}

void CConfig::OnListFilled() {}

int CConfig::SetItemRow(int row, CItemDlg* pItem) {
  // Column 0 is rewritten too, so an entry renamed in its dialog shows its new name.
  m_ctlList.SetItemText(row, 0, pItem->GetName());
  m_ctlList.SetItemText(row, 1, pItem->GetValue());
  return row;
}

void CConfig::FillList() {
  for (const auto& p : m_aItems) InsertItemRow(p.get(), -1);
  OnListFilled();
  UpdateData(FALSE);
}

void CConfig::InsertColumns() {
  m_ctlList.InsertColumn(0, plat::LoadString(IDS_COLUMN_NAME), CConfigListCtrl::Align::Left, 150);
  m_ctlList.InsertColumn(1, plat::LoadString(IDS_COLUMN_VALUE), CConfigListCtrl::Align::Left, 285);
}

std::vector<std::unique_ptr<CItemDlg>>::iterator CConfig::FindItem(const CItemDlg* pItem) {
  return std::find_if(m_aItems.begin(), m_aItems.end(), [pItem](const auto& p) { return p.get() == pItem; });
}

int CConfig::RowImage() const {
  return m_context.Resources().GetSmallImagePos(m_nRowIcon);
}

int CConfig::InsertItemRow(CItemDlg* pItem, int index) {
  int row = m_ctlList.InsertItem(index, pItem->GetName(), RowImage(), pItem);
  // A negative row means the insert failed; it is passed back without any texts being set.
  if (row < 0) return row;
  return SetItemRow(row, pItem);
}

void CConfig::RemoveAllItems() {
  // Clearing the path here means ResetProfile forgets the file as well as the entries.
  m_strProfilePath.clear();
  m_aItems.clear();
}

// ---- Page ----

BOOL CConfig::UpdateData(BOOL bSaveAndValidate) { return DoDataExchange(bSaveAndValidate != FALSE) ? TRUE : FALSE; }

bool CConfig::DoDataExchange(bool bSaveAndValidate) {
  if (bSaveAndValidate) {
    // The entries take the rows' order, so a sorted list is written as shown; entries without a
    // row keep their place at the end.
    std::vector<std::unique_ptr<CItemDlg>> ordered;
    // For example, with rows showing B, A and m_aItems holding A, B, C, where C has no row, the
    // result is B, A, C; slots already moved out are null and are skipped by the second loop.
    for (int row = 0; row < m_ctlList.GetItemCount(); ++row) {
      auto it = FindItem(m_ctlList.GetItemData(row));
      if (it != m_aItems.end() && *it) ordered.push_back(std::move(*it));
    }
    for (auto& p : m_aItems) {
      if (p) ordered.push_back(std::move(p));
    }
    m_aItems = std::move(ordered);
    m_strProfilePath = m_fields.GetText(IDC_PROFILE_PATH);
  } else {
    m_fields.SetText(IDC_PROFILE_PATH, m_strProfilePath);
  }
  return true;
}

bool CConfig::OnInitDialog() {
  if (m_ctlList.GetColumnCount() == 0) InsertColumns();
  return true;
}

bool CConfig::OnSetActive() {
  // The rows are rebuilt from m_aItems on every activation. When the page is hidden in the wizard,
  // PrepareWizardPage's FALSE makes the activation return false.
  m_ctlList.DeleteAllItems();
  FillList();
  if (IsInWizard()) {
    m_pView->EnableBackAndNext();
    if (!PrepareWizardPage()) return false;
  }
  return true;
}

void CConfig::OnButtonOpen() {
  if (!SaveModified()) return;  // the user's unsaved changes stay in the page
  // The path is cleared before browsing, so a cancelled or failed open shows an empty path field.
  m_strProfilePath.clear();
  std::string path;
  if (!BrowseOpenFile(path)) {
    m_fields.SetText(IDC_PROFILE_PATH, m_strProfilePath);
    return;
  }
  // The rows go first because OpenProfile destroys the entries those rows point to.
  m_ctlList.DeleteAllItems();
  if (OpenProfile(path)) FillList();
  else m_fields.SetText(IDC_PROFILE_PATH, m_strProfilePath);
}

void CConfig::OnButtonSave() {
  // Taking the rows' order and the typed path first makes the saved file follow the list as shown.
  if (!UpdateData(TRUE)) return;
  std::string path;
  if (!BrowseSaveFile(path)) return;
  if (SaveProfile(path)) m_fields.SetText(IDC_PROFILE_PATH, path);
}

void CConfig::OnButtonAdd() {
  std::unique_ptr<CItemDlg> item(CreateItem());
  if (!item) return;
  // A cancelled new entry is destroyed with its unique_ptr, and nothing is added.
  if (item->EditModal(this) == IDCANCEL) return;
  CancelToClose();
  CItemDlg* pItem = item.get();
  AddItem(std::move(item));
  InsertItemRow(pItem, -1);
  SetModifiedFlag(true);
}

void CConfig::OnButtonEdit() {
  // Each selected row is edited in turn; rows whose dialog is cancelled are left unchanged.
  for (int row = m_ctlList.GetNextSelected(-1); row >= 0; row = m_ctlList.GetNextSelected(row)) {
    CItemDlg* pItem = m_ctlList.GetItemData(row);
    if (!pItem) continue;
    if (pItem->EditModal(this) == IDCANCEL) continue;
    CancelToClose();
    SetModifiedFlag(true);
    SetItemRow(row, pItem);
  }
}

void CConfig::OnListDblClick() { OnButtonEdit(); }

void CConfig::OnButtonDelete() {
  std::vector<std::string> names;
  for (int row = m_ctlList.GetNextSelected(-1); row >= 0; row = m_ctlList.GetNextSelected(row))
    names.push_back(m_ctlList.GetItemText(row, 0));
  if (names.empty()) return;
  if (Context().Ui().ConfirmDelete(m_fields.GetControls(), names) == IDCANCEL) return;
  CancelToClose();
  SetModifiedFlag(true);
  // Deleting a row shifts the ones after it, so each pass asks again for the first selected row
  // from -1 instead of continuing from the deleted one.
  for (int row = m_ctlList.GetNextSelected(-1); row >= 0; row = m_ctlList.GetNextSelected(-1)) {
    CItemDlg* pItem = m_ctlList.GetItemData(row);
    m_ctlList.DeleteItem(row);
    auto it = FindItem(pItem);
    // The entry is destroyed only after its row is gone, so no row is left holding its pointer.
    if (it != m_aItems.end()) m_aItems.erase(it);
  }
}

void CConfig::OnListColumnClick(int column) {
  // The direction is captured before it flips, so clicks alternate; if it starts at 1, the first
  // click sorts ascending and the second descending.
  const int direction = m_nSortDirection;
  m_ctlList.SortItems([this, column, direction](CItemDlg* a, CItemDlg* b) {
    return CompareItems(column, a, b) * direction;
  });
  m_nSortDirection = -m_nSortDirection;
}

void CConfig::CancelToClose() {
  // The flag stays set, and the view, when there is one, is told as well.
  m_bCancelToClose = true;
  if (m_pView) m_pView->CancelToClose();
}

void CConfig::ShowMessageOf(const std::string& text, const std::string& caption, IProfileUi::Icon icon) const {
  Context().Ui().ShowMessage(m_fields.GetControls(), text, caption, icon);
}

void CConfig::ShowPageMessage(const std::string& text, IProfileUi::Icon icon) const {
  ShowMessageOf(text, m_strCaption, icon);
}

bool CConfig::AskPageYesNo(const std::string& text, IProfileUi::Icon icon, bool defaultNo) const {
  // The question uses the page's caption; defaultNo is passed on to choose which answer is the
  // default.
  return Context().Ui().AskYesNo(m_fields.GetControls(), text, m_strCaption, icon, defaultNo);
}
