/*
 * The database profile holds its key entries alongside input, settings and removal pages, and
 * shares the system and user catalog roots with them. ReadProfile builds entries from the numbered
 * "Column" section, and WriteProfile rebuilds the whole file in memory. While files are scanned,
 * AddKeyValue creates CKeyStat objects and links each one to the entry of the same name, ignoring
 * case. PrepareKeyMatching snapshots the key list for MatchKey, which walks the live items when
 * there is no snapshot. Profile operations and setters are refused with ERROR_BUSY while a run is
 * in progress.
 */
#include "database/config_db.h"

#include "database/catalog_item.h"
#include "database/table_file_writer.h"
#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "profiles/profile_ini_text.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kIconEntry = 5;
constexpr const char* kColumnSection = "Column";

// Column keys are numbered from 1: "Col1", "Col2", and so on.
std::string ColumnKey(int n) { return "Col" + std::to_string(n); }

// Only the sign of the difference is used, as a comparison result.
int Difference(int a, int b) { return a - b; }
}  // namespace

CConfigDB::CConfigDB(const CProfileContext& context)
    : CConfig(context, IDD), m_pageInput(context), m_pageConfig(context), m_pageDelete(context) {
  CConfigSettings s;
  s.nCaptionId = IDS_KEY_SETTINGS_CAPTION;
  s.strKind = "DatabaseProfile";
  s.nTabIcon = kIconEntry;
  s.nRowIcon = kIconEntry;
  s.nFilterId = IDS_DATABASE_PROFILE_FILTER;
  s.strDefaultFileName = "Database.ini";
  s.strDefaultExt = "ini";
  s.nOpenTitleId = IDS_OPEN_DATABASE_PROFILE;
  s.nSaveTitleId = IDS_SAVE_DATABASE_PROFILE;
  s.strInitialDir = AppLocalProfileDir();
  s.strPathLabelUtf8 = plat::DialogText(IDD_DATABASE_PAGE, IDT_LOCATION_LABEL);
  ApplySettings(s);
  m_rootSystem.SetSystem(TRUE);
  m_rootUser.SetSystem(FALSE);
  m_pageConfig.SetRoots(&m_rootSystem, &m_rootUser);
  m_pageDelete.SetRoots(&m_rootSystem, &m_rootUser);
}

CConfigDB::~CConfigDB() {
  ClearKeyStats();
  CloseOutputFile();
}

bool CConfigDB::RefusedDuringRun() const {
  // The last error is set, so a caller that returns FALSE carries the reason.
  if (!m_bRunInProgress) return false;
  plat::SetLastError(ERROR_BUSY);
  return true;
}

CCatalogItem* CConfigDB::GetKey(int index) const { return static_cast<CCatalogItem*>(GetItemAt(index)); }

// ---- Reading and writing ----

BOOL CConfigDB::OpenProfile(const std::string& path) {
  if (RefusedDuringRun()) return FALSE;
  return CConfig::OpenProfile(path);
}

BOOL CConfigDB::ReadProfile() {
  plat::IniFile ini;
  // A missing file reads as an empty profile (a new one is saved there); a file that cannot be
  // read opens nothing, so that no save can replace what it holds.
  if (!LoadProfileFile(ini)) return FALSE;
  m_pageInput.ReadProfile(ini);
  m_pageConfig.ReadProfile(ini);
  // This is decided once, before any key is read. Extra values are read from the profile file only
  // for a table that is not yet registered.
  const bool registered = m_pageConfig.TableExists(GetDSN(), GetTableName());
  for (int n = 1;; ++n) {
    const std::string name = ini.GetString(kColumnSection, ColumnKey(n));
    // Reading stops at the first missing number: with Col1, Col2 and Col4 present, Col4 is never
    // read.
    if (name.empty()) break;
    const std::string type = ini.GetString(name, "DataType");
    // Skipping still advances n, so the columns after a typeless key are read.
    if (type.empty()) continue;  // a key without a type is dropped
    auto* item = new CCatalogItem();
    item->SetKeyName(name);
    item->SetValue(type);
    // This comes after SetKeyName, so the alias stored in the file replaces any alias derived from
    // the name.
    item->SetAlias(ini.GetString(name, "Alias"));
    item->SetPreviousCount(ini.GetInt(name, "Count", 0));
    item->SetFlags(ini.GetInt(name, "Flags", 0));
    item->SetGivenLength(ini.GetInt(name, "Length", 0));
    if (!registered) item->ReadExtraValues(m_strProfilePath);
    CCatalogItem::ExtraLines extra;
    // The "@" lines are kept exactly as read, so that WriteProfile can write them back unchanged.
    for (const std::string& key : ini.KeyNames(name)) {
      if (!key.empty() && key[0] == '@') extra.emplace_back(key, ini.GetString(name, key));
    }
    item->SetExtraLines(std::move(extra));
    AddItem(item);
  }
  return TRUE;
}

BOOL CConfigDB::WriteProfile(const std::string& path) {
  if (RefusedDuringRun()) return FALSE;
  // The file is made anew in memory and replaces the old one in one step.
  plat::IniFile ini;
  // n counts from 1, to match the ColumnKey numbering that ReadProfile uses.
  for (int n = 1; n <= GetItemCount(); ++n) {
    const CCatalogItem* key = GetKey(n - 1);
    const std::string name = key->GetName();
    // Any failed Set stops the write before Save, so the file on disk is left as it was.
    if (!ini.Set(kColumnSection, ColumnKey(n), name) || !ini.Set(name, "DataType", key->GetValue())) {
      return plat::Fail(ERROR_INVALID_DATA);
    }
    // An empty alias is not written. On reading, SetKeyName may derive one again from the name.
    if (!key->GetAlias().empty() && !ini.Set(name, "Alias", key->GetAlias())) return plat::Fail(ERROR_INVALID_DATA);
    // The count written is the current one from the stats (0 without a stat); ReadProfile reads it
    // back as the previous count.
    if (!ini.Set(name, "Count", std::to_string(key->GetCount())) ||
        !ini.Set(name, "Flags", std::to_string(key->GetFlags())))
      return plat::Fail(ERROR_INVALID_DATA);
    if (key->IsLengthGiven() && !ini.Set(name, "Length", std::to_string(key->GetGivenLength())))
      return plat::Fail(ERROR_INVALID_DATA);
    // The extra values of the key's catalog column are prepared by other means: kept as read.
    for (const auto& [extraName, extraValue] : key->GetExtraLines()) {
      // Values are encoded so that they read back as they were kept.
      if (!ini.Set(name, extraName, profile_ini::EncodeValue(extraValue))) return plat::Fail(ERROR_INVALID_DATA);
    }
  }
  if (!m_pageInput.WriteProfile(ini) || !m_pageConfig.WriteProfile(ini)) return plat::Fail(ERROR_INVALID_DATA);
  return ini.Save(path) ? TRUE : FALSE;
}

void CConfigDB::ResetProfile() {
  if (RefusedDuringRun()) return;
  CConfig::ResetProfile();
  // The pages are reset after the base class.
  m_pageConfig.Reset();
  m_pageInput.Reset();
}

int CConfigDB::AddItem(std::unique_ptr<CItemDlg> item) {
  CItemDlg* pItem = item.get();
  const int index = CConfig::AddItem(std::move(item));
  const std::string name = pItem->GetName();
  // A key with an empty name gets no stat; otherwise the stat with the same name, ignoring case,
  // is linked.
  if (!name.empty()) {
    const int stat = FindKeyStat(name);
    if (stat >= 0) static_cast<CCatalogItem*>(pItem)->SetKeyStat(m_aKeyStats[static_cast<std::size_t>(stat)].get());
  }
  return index;
}

CItemDlg* CConfigDB::CreateItem() { return new CCatalogItem(); }

// ---- Settings forwarded to the pages (refused during a run) ----

void CConfigDB::SetTableName(const std::string& name) {
  if (!RefusedDuringRun()) m_pageConfig.SetTableName(name);
}
void CConfigDB::SetOutputDir(const std::string& folder) {
  if (!RefusedDuringRun()) m_pageConfig.SetOutputDir(folder);
}
void CConfigDB::SetInputFile(const std::string& name) {
  if (!RefusedDuringRun()) m_pageInput.SetInputFile(name);
}
void CConfigDB::SetInputDir(const std::string& folder) {
  if (!RefusedDuringRun()) m_pageInput.SetInputDir(folder);
}

// ---- Keys and statistics ----

int CConfigDB::FindItem(const std::string& keyName) const {
  // When names repeat, ignoring case, the earliest entry wins.
  for (int i = 0; i < GetItemCount(); ++i) {
    if (plat::cp932::EqualsNoCase(GetItemAt(i)->GetName(), keyName)) return i;
  }
  return -1;
}

void CConfigDB::PrepareKeyMatching() {
  m_aMatchKeys.clear();
  int reports = 0;
  for (int i = 0; i < GetItemCount(); ++i) {
    const CCatalogItem* key = GetKey(i);
    // The flag is true only for the first entry of each name. The report index counts the report
    // keys before this one: report keys A and C around a plain key B get 0, -1 and 1.
    m_aMatchKeys.push_back({key->GetName(), FindItem(key->GetName()) == i, key->IsReportKey() ? reports : -1});
    if (key->IsReportKey()) ++reports;
  }
}

bool CConfigDB::MatchKey(const std::string& name, int hint, int& item, int& report) const {
  item = report = -1;
  if (!m_aMatchKeys.empty()) {
    const int n = static_cast<int>(m_aMatchKeys.size());
    // The hint is taken only if it is in range, is the first entry of its name, and equals the
    // name. Otherwise the search finds that same first entry, so both paths give the same item.
    if (hint >= 0 && hint < n && m_aMatchKeys[static_cast<std::size_t>(hint)].first &&
        plat::cp932::EqualsNoCase(m_aMatchKeys[static_cast<std::size_t>(hint)].name, name)) {
      item = hint;
    } else {
      for (int i = 0; i < n && item < 0; ++i) {
        if (plat::cp932::EqualsNoCase(m_aMatchKeys[static_cast<std::size_t>(i)].name, name)) item = i;
      }
    }
    if (item >= 0) report = m_aMatchKeys[static_cast<std::size_t>(item)].report;
    return item >= 0;
  }
  // Without a snapshot, the same item and report index are worked out from the live items.
  int reports = 0;
  for (int i = 0; i < GetItemCount(); ++i) {
    const CCatalogItem* key = GetKey(i);
    if (plat::cp932::EqualsNoCase(key->GetName(), name)) {
      item = i;
      report = key->IsReportKey() ? reports : -1;
      return true;
    }
    if (key->IsReportKey()) ++reports;
  }
  return false;
}

int CConfigDB::FindKeyStat(const std::string& keyName) const {
  for (std::size_t i = 0; i < m_aKeyStats.size(); ++i) {
    if (plat::cp932::EqualsNoCase(m_aKeyStats[i]->GetKeyName(), keyName)) return static_cast<int>(i);
  }
  return -1;
}

CKeyStat* CConfigDB::GetKeyStat(int index) const {
  // The index is checked against the stored count, not against the vector's size.
  if (index < 0 || index >= GetKeyStatCount()) return nullptr;
  return m_aKeyStats[static_cast<std::size_t>(index)].get();
}

int CConfigDB::GetKeyStatCount() const { return m_nKeyStatCount.load(); }

void CConfigDB::LinkKeyStat(CKeyStat* pStat) {
  const int item = FindItem(pStat->GetKeyName());
  if (item >= 0) GetKey(item)->SetKeyStat(pStat);
}

void CConfigDB::ClearKeyStats() {
  // Entries are unlinked before the stats are destroyed, so no entry keeps a pointer to a freed
  // stat.
  for (int i = 0; i < GetItemCount(); ++i) GetKey(i)->SetKeyStat(nullptr);
  m_aKeyStats.clear();
  m_nKeyStatCount = 0;
  m_nStatHint = 0;
}

void CConfigDB::AddKeyValue(const std::string& key, const std::string& value) {
  // Files of a fleet list their keys in the same order: the entry after the last one is tried first.
  int index = -1;
  // With stats A, B and C, a call for A leaves the hint at 1, so a following "b" matches without a
  // search.
  if (m_nStatHint < GetKeyStatCount() &&
      plat::cp932::EqualsNoCase(m_aKeyStats[static_cast<std::size_t>(m_nStatHint)]->GetKeyName(), key)) {
    index = m_nStatHint;
  } else {
    index = FindKeyStat(key);
  }
  // A key seen for the first time gets a stat that is appended, counted and linked to the entry of
  // the same name.
  if (index < 0) {
    auto stat = std::make_unique<CKeyStat>();
    stat->SetKeyName(key);
    m_aKeyStats.push_back(std::move(stat));
    m_nKeyStatCount = static_cast<int>(m_aKeyStats.size());
    index = GetKeyStatCount() - 1;
    LinkKeyStat(m_aKeyStats.back().get());
  }
  // The hint may point one past the end; the range check above rejects it.
  m_nStatHint = index + 1;
  CKeyStat* stat = m_aKeyStats[static_cast<std::size_t>(index)].get();
  // Every call counts one occurrence and may raise the key's maximum length.
  stat->AddOccurrence();
  stat->UpdateMaxLength(value);
}

int CConfigDB::AddAllDiscoveredKeys() {
  if (RefusedDuringRun()) return 0;
  // The current key list is replaced by one entry per discovered key, in discovery order. AddItem
  // links each entry to its stat.
  RemoveAllItems();
  for (const auto& stat : m_aKeyStats) {
    CItemDlg* item = CreateItem();
    static_cast<CCatalogItem*>(item)->SetKeyName(stat->GetKeyName());
    AddItem(item);
  }
  return GetKeyStatCount();
}

bool CConfigDB::ConfirmRemoveItems() {
  // Removal is asked about only when the database is created and its table is already registered;
  // otherwise it goes ahead.
  if (!IsCreateDatabase() || !m_pageConfig.TableExists(GetDSN(), GetTableName())) return true;
  const std::string text = plat::FormatMessage(plat::LoadString(IDS_REMOVE_REGISTERED), {GetDSN(), GetTableName()});
  return AskPageYesNo(text, IProfileUi::Icon::Question, true);
}

// ---- The key list ----

void CConfigDB::InsertColumns() {
  using A = CConfigListCtrl::Align;
  m_ctlList.InsertColumn(0, plat::LoadString(IDS_COL_KEY), A::Left, 140);
  m_ctlList.InsertColumn(1, plat::LoadString(IDS_COL_TYPE), A::Left, 90);
  m_ctlList.InsertColumn(2, plat::LoadString(IDS_COL_MAX_LENGTH), A::Right, 50);
  m_ctlList.InsertColumn(3, plat::LoadString(IDS_COL_ALIAS), A::Left, 140);
  m_ctlList.InsertColumn(4, plat::LoadString(IDS_COL_REPORT), A::Right, 50);
  m_ctlList.InsertColumn(5, plat::LoadString(IDS_COL_COUNT), A::Right, 40);
  m_ctlList.InsertColumn(6, plat::LoadString(IDS_COL_PREVIOUS), A::Right, 40);
}

int CConfigDB::SetItemRow(int row, CItemDlg* pItem) {
  const auto* key = static_cast<CCatalogItem*>(pItem);
  m_ctlList.SetItemText(row, 0, key->GetName());
  m_ctlList.SetItemText(row, 1, key->GetValue());
  m_ctlList.SetItemText(row, 2, std::to_string(key->GetMaxLength()));
  m_ctlList.SetItemText(row, 3, key->GetAlias());
  m_ctlList.SetItemText(row, 4, key->IsReportKey() ? plat::LoadString(IDS_REPORT_MARK) : std::string());
  m_ctlList.SetItemText(row, 5, std::to_string(key->GetCount()));
  m_ctlList.SetItemText(row, 6, std::to_string(key->GetPreviousCount()));
  return row;
}

int CConfigDB::CompareItems(int column, CItemDlg* pA, CItemDlg* pB) const {
  // Columns 0 and 1, identical items and null items are left to the base comparison.
  if (column < 2 || pA == pB || !pA || !pB) return CConfig::CompareItems(column, pA, pB);
  const auto* a = static_cast<CCatalogItem*>(pA);
  const auto* b = static_cast<CCatalogItem*>(pB);
  switch (column) {
    case 3: return plat::cp932::CompareNoCase(a->GetAlias(), b->GetAlias());
    case 4: return Difference(a->IsReportKey() ? 1 : 0, b->IsReportKey() ? 1 : 0);
    case 5: return Difference(a->GetCount(), b->GetCount());
    case 6: return Difference(a->GetPreviousCount(), b->GetPreviousCount());
    default: return 0;
  }
}

// ---- The key-list page ----

bool CConfigDB::OnInitDialog() {
  CConfig::OnInitDialog();
  // Adding all keys is possible only after some keys have been discovered.
  Fields().Enable(IDC_ADD_ALL, GetKeyStatCount() > 0);
  return true;
}

bool CConfigDB::DoDataExchange(bool bSaveAndValidate) {
  if (!CConfig::DoDataExchange(bSaveAndValidate)) return false;
  // Only a save with more than kMaxKeys keys asks first. Answering yes accepts the list as it is.
  if (!bSaveAndValidate || GetItemCount() <= kMaxKeys) return true;
  const std::string text = plat::FormatMessage(plat::LoadString(IDS_TOO_MANY_KEYS),
                                               {std::int64_t{kMaxKeys}, std::int64_t{GetItemCount()}});
  return AskPageYesNo(text, IProfileUi::Icon::Question, true);
}

void CConfigDB::OnRemoveItems() {
  if (ConfirmRemoveItems()) CConfig::OnButtonDelete();
}

void CConfigDB::OnAddAllKeys() {
  // Nothing changes when the changes were to be saved but were not.
  if (!SaveModified()) return;  // the changes were to be saved and were not
  m_ctlList.DeleteAllItems();
  AddAllDiscoveredKeys();  // also empties the path
  SetModifiedFlag(true);
  FillList();
}

void CConfigDB::MoveRow(int from, int to) {
  // The item pointer is taken before its row is deleted, so the same item is inserted again.
  CItemDlg* item = m_ctlList.GetItemData(from);
  m_ctlList.DeleteItem(from);
  const int row = InsertItemRow(item, to);
  m_ctlList.SetItemSelected(row, true);
  FocusListRow(row);
}

void CConfigDB::OnMoveUp() {
  const int rows = m_ctlList.GetItemCount();
  // When the first row is selected, nothing moves. Walking top-down moves each selected row up
  // one, and their order is kept.
  if (rows == 0 || m_ctlList.IsItemSelected(0)) return;
  for (int row = 1; row < rows; ++row) {
    if (m_ctlList.IsItemSelected(row)) MoveRow(row, row - 1);
  }
}

void CConfigDB::OnMoveTop() {
  const int rows = m_ctlList.GetItemCount();
  if (rows == 0 || m_ctlList.IsItemSelected(0)) return;
  // place counts the selected rows already moved to the top: with rows 2 and 4 selected, row 2
  // goes to 0 and row 4 to 1.
  int place = 0;
  for (int row = 1; row < rows; ++row) {
    if (m_ctlList.IsItemSelected(row)) MoveRow(row, place++);
  }
}

void CConfigDB::OnMoveDown() {
  const int rows = m_ctlList.GetItemCount();
  if (rows == 0 || m_ctlList.IsItemSelected(rows - 1)) return;
  // The walk goes bottom-up, so a row that was just moved down is not visited again.
  for (int row = rows - 2; row >= 0; --row) {
    if (m_ctlList.IsItemSelected(row)) MoveRow(row, row + 1);
  }
}

void CConfigDB::OnMoveBottom() {
  const int rows = m_ctlList.GetItemCount();
  if (rows == 0 || m_ctlList.IsItemSelected(rows - 1)) return;
  // With 5 rows and rows 0 and 2 selected, row 2 goes to 4 and then row 0 goes to 3, so their
  // order is kept.
  int place = rows - 1;
  for (int row = rows - 2; row >= 0; --row) {
    if (m_ctlList.IsItemSelected(row)) MoveRow(row, place--);
  }
}

void CConfigDB::FocusListRow(int row) { m_ctlList.FocusRow(row); }
