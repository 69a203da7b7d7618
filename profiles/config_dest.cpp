/*
 * Models the transfer-profile page on top of CConfig: a send or receive direction, a list of
 * transfer entries, a list of known directories offered to new entries, and the [Generic] and
 * [Log] settings pages kept in the same INI file. Reading follows a fixed order: the direction
 * comes first, then the entries are built through CreateItem, then the two settings pages read.
 * Writing collects every part into one in-memory INI and saves it in a single call. The direction
 * can only change while the page has no entries, and the radio buttons are set again from the
 * stored direction after each fill.
 */
#include "profiles/config_dest.h"

#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/string_table.h"
#include "profiles/transfer_file_item.h"
#include "profiles/transfer_profile_io.h"
#include "resources/resource_ids.h"

namespace {

// static_cast does no check; it relies on the page's entries being the CTransferFileItem objects
// that CreateItem makes.
CTransferFileItem* Entry(CItemDlg* p) { return static_cast<CTransferFileItem*>(p); }
}  // namespace

CConfigDest::CConfigDest(const CProfileContext& context)
    : CConfig(context, IDD), m_pageLog(context), m_pageGeneric(context) {
  CConfigSettings s;
  s.nCaptionId = IDS_TRANSFER_FILES_CAPTION;
  s.strKind = "DestributeProfile";
  s.nTabIcon = 8;
  s.nRowIcon = 4;
  s.nFilterId = IDS_TRANSFER_PROFILE_FILTER;
  s.strDefaultExt = "ini";
  s.nOpenTitleId = IDS_OPEN_TRANSFER_PROFILE;
  s.nSaveTitleId = IDS_SAVE_TRANSFER_PROFILE;
  // Transfer profiles always start in the local profile folder, while the general page prefers the
  // shared folder.
  s.strInitialDir = AppLocalProfileDir();
  s.strPathLabelUtf8 = plat::DialogText(IDD_TRANSFER_PAGE, IDT_LOCATION_LABEL);
  ApplySettings(s);
}

CConfigDest::~CConfigDest() = default;

void CConfigDest::SetHideLogPage(bool hide) { m_pageLog.SetHidden(hide); }
void CConfigDest::SetHideGenericPage(bool hide) { m_pageGeneric.SetHidden(hide); }
void CConfigDest::SetDirection(int direction) { m_nDirection = direction; }
void CConfigDest::SetAutoExit(int autoExit) { m_pageGeneric.m_bAutoExit = autoExit; }
int CConfigDest::GetAutoExit() const { return m_pageGeneric.m_bAutoExit; }

// For example, SetContinueOnError(true) stores m_bStopOnError = false and returns 0.
int CConfigDest::SetContinueOnError(bool continueOnError) {
  m_pageGeneric.m_bStopOnError = !continueOnError;
  return m_pageGeneric.m_bStopOnError;
}

int CConfigDest::GetThreadCount() const { return m_pageGeneric.m_nThreadCount; }
void CConfigDest::SetThreadCount(int count) { m_pageGeneric.m_nThreadCount = count; }
void CConfigDest::ClearKnownDirectories() { m_aKnownDirs.clear(); }

// For example, an entry whose value is C:\App\Bin adds both C:\App\Bin and C:\App. A value without
// a backslash adds only itself, and AddKnownDirectory drops empty values and case-insensitive
// duplicates.
void CConfigDest::SetKnownDirectoriesFrom(const CConfig& general) {
  ClearKnownDirectories();
  for (int i = 0; i < general.GetItemCount(); ++i) {
    const std::string dir = general.GetItemAt(i)->GetValue();
    AddKnownDirectory(dir.c_str());
    const std::size_t backslash = plat::cp932::ReverseFind(dir, '\\');
    if (backslash != std::string::npos) AddKnownDirectory(dir.substr(0, backslash).c_str());
  }
}
BOOL CConfigDest::GetLogAutoSave() const { return m_pageLog.m_bAutoSave; }
std::string CConfigDest::GetLogDirectory() const {
  return transfer_profile::ResolveLogFolder(m_pageLog.m_strFolder, m_strProfilePath);
}
BOOL CConfigDest::ContinueOnError() const { return !m_pageGeneric.m_bStopOnError; }
int CConfigDest::GetDirection() const { return m_nDirection; }
BOOL CConfigDest::GetLogReport() const { return m_pageLog.m_bReport; }
BOOL CConfigDest::GetLogError() const { return m_pageLog.m_bError; }
BOOL CConfigDest::GetLogInfo() const { return m_pageLog.m_bInfo; }
BOOL CConfigDest::GetLogNotice() const { return m_pageLog.m_bNotice; }

void CConfigDest::AddKnownDirectory(const char* path) {
  if (!path || !*path) return;
  // Only the first spelling is kept: after C:\A has been added, c:\a is ignored.
  for (const std::string& dir : m_aKnownDirs)
    if (plat::cp932::EqualsNoCase(dir, path)) return;
  m_aKnownDirs.emplace_back(path);
}

// Any value other than kReceive checks Send, so exactly one of the two buttons ends up checked.
void CConfigDest::CheckDirectionButton() {
  Fields().SetCheck(IDC_SEND, m_nDirection != transfer_profile::kReceive);
  Fields().SetCheck(IDC_RECEIVE, m_nDirection == transfer_profile::kReceive);
}

void CConfigDest::RejectDirectionChange() {
  CheckDirectionButton();
  ShowPageMessage(plat::LoadString(IDS_HAS_ITEMS), IProfileUi::Icon::Information);
}

// Entries take their direction and their known-directory side when CreateItem makes them. A
// direction change is therefore accepted only while the list is empty. With entries present, a
// click on the current direction does nothing.
void CConfigDest::OnDirectionClicked(int direction) {
  if (GetItemCount() == 0)
    m_nDirection = direction;
  else if (direction != m_nDirection)
    RejectDirectionChange();
}

void CConfigDest::SetHideInWizard(bool bHide) { CConfig::SetHideInWizard(bHide); }

BOOL CConfigDest::ReadProfile() {
  plat::IniFile ini;
  // A missing file reads as an empty profile (a new one is saved there); a file that cannot be
  // read opens nothing, so that no save can replace what it holds.
  if (!LoadProfileFile(ini)) return FALSE;
  // The direction must be read before the entries so that CreateItem, called in the callback, sets
  // up each entry for the file's direction.
  m_nDirection = transfer_profile::ReadDirection(ini);
  // Called once for each entry in file order; AddItem takes ownership of each new entry.
  transfer_profile::ReadEntries(ini, [this](const transfer_profile::EntryFields& fields) {
    CTransferFileItem* item = Entry(CreateItem());
    item->SetName(fields.source);
    item->SetValue(fields.target);
    item->SetFilePattern(fields.pattern);
    item->SetSubdirectories(fields.subdirectories);
    item->SetFlags(fields.flags);
    AddItem(item);
  });
  // The settings pages read from the same loaded file once the entries are in.
  m_pageGeneric.ReadProfile(ini);
  m_pageLog.ReadProfile(ini);
  return TRUE;
}

// The whole profile is built in memory and saved once: a failure leaves the old file untouched.
BOOL CConfigDest::WriteProfile(const std::string& path) {
  plat::IniFile ini;
  if (!transfer_profile::LoadForWrite(ini, path)) return FALSE;
  std::vector<transfer_profile::EntryFields> entries;
  for (const auto& p : m_aItems) {
    CTransferFileItem* e = Entry(p.get());
    entries.push_back({e->GetSourceDir(), e->GetTargetDir(), e->GetFilePattern(), e->GetSubdirectories(), e->GetFlags()});
  }
  // The first writer to fail stops the chain, and Save is never reached, so the file on disk is
  // not touched.
  if (!transfer_profile::WriteDirection(ini, m_nDirection) || !transfer_profile::WriteEntries(ini, entries) ||
      !m_pageGeneric.WriteProfile(ini) || !m_pageLog.WriteProfile(ini))
    return FALSE;
  return ini.Save(path) ? TRUE : FALSE;
}

// A hidden page is skipped. A page with a path or with entries is shown as it is. Otherwise Add
// runs at least once and repeats while the user answers yes, and the page is shown even if every
// Add was cancelled.
BOOL CConfigDest::PrepareWizardPage() {
  if (m_bHideInWizard) return FALSE;
  if (HasProfilePath() || GetItemCount() > 0) return TRUE;
  do {
    OnButtonAdd();
  } while (AskPageYesNo(plat::LoadString(IDS_ADD_MORE), IProfileUi::Icon::Question));
  return TRUE;
}

int CConfigDest::CompareItems(int column, CItemDlg* pA, CItemDlg* pB) const {
  // Columns 0 and 1, identical pointers and null entries are all left to the base comparison.
  if (column < 2 || pA == pB || !pA || !pB) return CConfig::CompareItems(column, pA, pB);
  switch (column) {
    case 2:
      return plat::cp932::CompareNoCase(Entry(pA)->GetFilePattern(), Entry(pB)->GetFilePattern());
    case 3: {
      bool a = Entry(pA)->GetSubdirectories() != 0, b = Entry(pB)->GetSubdirectories() != 0;
      // Entries without subdirectories sort first: false against true gives -1.
      return a == b ? 0 : a ? 1 : -1;
    }
    default:
      // Unknown columns compare equal, so the stable sort keeps their order.
      return 0;
  }
}

int CConfigDest::SetItemRow(int row, CItemDlg* pItem) {
  CTransferFileItem* e = Entry(pItem);
  m_ctlList.SetItemText(row, 0, e->GetSourceDir());
  m_ctlList.SetItemText(row, 1, e->GetTargetDir());
  m_ctlList.SetItemText(row, 2, e->GetFilePattern());
  // The subdirectory column shows a text only when the flag is set; otherwise the cell is empty.
  m_ctlList.SetItemText(row, 3, e->GetSubdirectories() ? plat::LoadString(IDS_SUBDIRS_ON) : std::string());
  return row;
}

void CConfigDest::FillList() {
  CConfig::FillList();
  // ReadProfile may have changed m_nDirection, so the buttons are set again after every fill.
  CheckDirectionButton();
}

// These column indexes must match the ones used by SetItemRow and CompareItems.
void CConfigDest::InsertColumns() {
  using A = CConfigListCtrl::Align;
  m_ctlList.InsertColumn(0, plat::LoadString(IDS_COL_SOURCE), A::Left, 150);
  m_ctlList.InsertColumn(1, plat::LoadString(IDS_COL_TARGET), A::Left, 150);
  m_ctlList.InsertColumn(2, plat::LoadString(IDS_COL_PATTERN), A::Left, 100);
  m_ctlList.InsertColumn(3, plat::LoadString(IDS_COL_SUBDIRS), A::Left, 50);
}

CItemDlg* CConfigDest::CreateItem() {
  auto* item = new CTransferFileItem();
  item->SetDirection(m_nDirection);
  // A pointer to the page's own list is handed over. Receive offers the known directories for the
  // source, and send offers them for the target.
  if (m_nDirection == transfer_profile::kReceive)
    item->SetServerDirsForSource(&m_aKnownDirs);
  else
    item->SetServerDirsForTarget(&m_aKnownDirs);
  return item;
}

BOOL CConfigDest::OpenRecentProfile() { return TRUE; }
