/*
 * Fills and keeps current the two lists of the database pane and the notebook that holds them.
 * CDBTabView owns both lists, hands each the same profile pointer and forwards a run's events:
 * BeginRun zeroes the count cells and empties the records, OnRecordRead adds a row per record,
 * OnFileFinished applies statistics copied off the worker, and EndRun rereads the profile's counts
 * and widens the columns. Each row of the statistics list stores its CCatalogItem pointer as item
 * data, which sorting, stat updates, editing and deleting read back to find the key.
 */
#include "database/db_pane.h"

#include <algorithm>
#include <vector>

#include <wx/settings.h>

#include "console/delete_items_dlg.h"
#include "database/catalog_file.h"
#include "database/catalog_item.h"
#include "database/config_db.h"
#include "database/db_window_support.h"
#include "platform/cp932.h"
#include "platform/gui/book_keys.h"
#include "platform/gui/list_columns.h"
#include "platform/gui/list_current_row.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

namespace {
// Positions in the application's small image list, looked up through AppImage for key rows and
// record rows.
constexpr int kIconKey = 5;      // 1009
constexpr int kIconRecord = 24;  // 1064
constexpr int kTabStrip = 22;
// Record rows below this index fit their columns as each cell arrives; later rows wait for the
// single fit at EndRun, so a long run does not refit columns on every row.
constexpr long kRecordsFittedAsRead = 100;

using dbwin::AppImage;

// Widens each column of the statistics list that its title or a row's cell would cut; none
// narrows, so the columns keep their opening widths wherever those hold their cells.
void WidenToCells(wxListCtrl* list) {
  std::vector<int> needed = plat::gui::RowValueWidths(list);
  for (int c = 0; c < list->GetColumnCount(); ++c) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(c, column);
    // The wider of the widest cell and the title; e.g. a column at 70 whose title needs 90 becomes
    // 90, while one at 350 needing 120 stays at 350.
    const int need = std::max(needed[static_cast<std::size_t>(c)], plat::gui::CellWidth(list, column.GetText()));
    if (need > list->GetColumnWidth(c)) list->SetColumnWidth(c, need);
  }
}

// Carries the clicked column and the sign, 1 or -1, through the toolkit's integer-sized sort
// argument.
struct SortContext {
  int column;
  int order;
};
// Both item-data values are the CCatalogItem pointers stored by FillItems; multiplying by the
// order reverses the comparison for a descending sort.
int wxCALLBACK CompareRows(wxIntPtr a, wxIntPtr b, wxIntPtr context) {
  const auto* c = reinterpret_cast<const SortContext*>(context);
  return CDBItemList::Compare(c->column, reinterpret_cast<const CCatalogItem*>(a),
                              reinterpret_cast<const CCatalogItem*>(b)) *
         c->order;
}
}  // namespace

// ---- Statistics list ----

CDBItemList::CDBItemList(CDBTabView* owner, wxWindow* parent, int id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN | wxTAB_TRAVERSAL),
      m_pOwner(owner) {
  if (wxImageList* images = dbwin::AppSmallImages()) SetImageList(images, wxIMAGE_LIST_SMALL);
  // Title resource, opening width and alignment of the seven columns, in the order RowCells
  // returns its cells; the numeric columns are right-aligned.
  const struct {
    unsigned text;
    int width;
    bool right;
  } columns[] = {{IDS_COL_ITEM_NAME, 350, false},  {IDS_COL_TYPE, 70, false},  {IDS_COL_MAX_LENGTH, 50, true},
                 {IDS_COL_REPORT, 50, false}, {IDS_COL_COUNT, 70, true},  {IDS_COL_PREVIOUS, 70, true},
                 {IDS_COL_KEY_NAME, 300, false}};
  int n = 0;
  for (const auto& c : columns) {
    const wxString title = plat::gui::ToWx(plat::LoadString(c.text));
    InsertColumn(n++, title, c.right ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT, plat::gui::ColumnWidth(this, c.width, title));
  }
  // A header click sorts by that column; each click also flips the sign used by the next one.
  Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { SortBy(e.GetColumn()); });
  Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
    if (m_pOwner) m_pOwner->OnItemDoubleClick();
  });
  Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent&) {
    if (m_pOwner) m_pOwner->OnItemRightClick();
  });
}

std::vector<std::string> CDBItemList::RowCells(const CCatalogItem& item) {
  // The key-name cell is filled only for an item with an alias; without one it stays empty.
  const bool aliased = !item.GetAlias().empty();
  return {item.GetDisplayName(),
          item.GetValue(),
          std::to_string(item.GetMaxLength()),
          item.IsReportKey() ? plat::LoadString(IDS_REPORT_MARK) : std::string(),
          std::to_string(item.GetCount()),
          std::to_string(item.GetPreviousCount()),
          aliased ? item.GetName() : std::string()};
}

// A snapshot of count and longest value per key in profile order; ApplyStats depends on that order
// to match entries back to keys.
CDBItemList::StatCells CDBItemList::CurrentStats(const CConfigDB& profile) {
  StatCells stats;
  for (int i = 0; i < profile.GetItemCount(); ++i) {
    const CCatalogItem* key = profile.GetKey(i);
    stats.emplace_back(key->GetCount(), key->GetMaxLength());
  }
  return stats;
}

CCatalogItem* CDBItemList::GetRowItem(long row) const { return reinterpret_cast<CCatalogItem*>(GetItemData(row)); }

bool CDBItemList::FillItems() {
  DeleteAllItems();
  // Without a profile the list stays empty but still counts as filled.
  if (!m_pProfile) return true;
  for (int i = 0; i < m_pProfile->GetItemCount(); ++i) {
    CCatalogItem* key = m_pProfile->GetKey(i);
    // Inserted at the end with an empty label; SetItemRow then writes all seven cells, column 0
    // included.
    const long row = InsertItem(GetItemCount(), wxEmptyString, AppImage(m_pProfile->Context(), kIconKey));
    SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(key));
    SetItemRow(static_cast<int>(row), key);
  }
  WidenToCells(this);
  return true;
}

void CDBItemList::SetItemRow(int row, CCatalogItem* item) {
  int column = 0;
  for (const std::string& cell : RowCells(*item)) SetItem(row, column++, plat::gui::ToWx(cell));
}

void CDBItemList::BeginRun(int /*found*/) {
  m_bRunning = true;
  // Only the count column is reset at a run's start; lengths keep their old values until
  // statistics arrive, and the flag blocks sorting until EndRun.
  for (long row = 0; row < GetItemCount(); ++row) SetItem(row, 4, "0");
}

void CDBItemList::ApplyStats(const StatCells& stats) {
  for (long row = 0; row < GetItemCount(); ++row) {
    const CCatalogItem* key = GetRowItem(row);
    if (!m_pProfile || !key) continue;
    // The rows may be sorted: each finds its key's place in the profile.
    for (int i = 0; i < m_pProfile->GetItemCount() && i < static_cast<int>(stats.size()); ++i) {
      if (m_pProfile->GetKey(i) != key) continue;
      // Matched by pointer, not row index, because after a sort row 0 need not hold key 0; each
      // entry is (count, longest length), going to columns 4 and 2.
      SetItem(row, 4, std::to_string(stats[static_cast<std::size_t>(i)].first));
      SetItem(row, 2, std::to_string(stats[static_cast<std::size_t>(i)].second));
      break;
    }
  }
}

void CDBItemList::EndRun() {
  // The final counts come from the profile itself rather than the last worker snapshot; then the
  // columns widen and sorting is allowed again.
  if (m_pProfile) ApplyStats(CurrentStats(*m_pProfile));
  WidenToCells(this);
  m_bRunning = false;
}

int CDBItemList::Compare(int column, const CCatalogItem* a, const CCatalogItem* b) {
  switch (column) {
    case 0: return plat::cp932::CompareNoCase(a->GetDisplayName(), b->GetDisplayName());
    // Compared by subtraction: counts 3 and 10 give -7, so the smaller count sorts first when the
    // order is 1. Columns 1 to 3 fall to the default and compare equal.
    case 4: return a->GetCount() - b->GetCount();
    case 5: return a->GetPreviousCount() - b->GetPreviousCount();
    case 6: {
      // Keys without an alias compare as the empty string, so they group together.
      const std::string ta = a->GetAlias().empty() ? std::string() : a->GetName();
      const std::string tb = b->GetAlias().empty() ? std::string() : b->GetName();
      return plat::cp932::CompareNoCase(ta, tb);
    }
    default: return 0;
  }
}

void CDBItemList::SortBy(int column) {
  // During a run the user only gets a message; neither the rows nor the sign change.
  if (m_bRunning) {
    plat::gui::MessageBox(this, plat::LoadString(IDS_SORT_REFUSED), plat::LoadString(IDS_DATABASE_CONSOLE),
                          MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The order starts at -1, so the first click sorts descending, the next ascending; the sign is
  // shared by all columns, so switching columns continues the alternation.
  SortContext context{column, m_nSortOrder};
  SortItems(CompareRows, reinterpret_cast<wxIntPtr>(&context));
  m_nSortOrder = -m_nSortOrder;
}

// ---- Record list ----

CDBRecordList::CDBRecordList(CDBTabView* owner, wxWindow* parent, int id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN), m_pOwner(owner) {
  if (wxImageList* images = dbwin::AppSmallImages()) SetImageList(images, wxIMAGE_LIST_SMALL);
  plat::gui::KeepColumnsFitted(this);
}

// Rows and columns are cleared, then one column is made per report key in profile order; false,
// with no columns, when there is no profile or no report key, which Rebuild uses to leave out the
// records tab.
bool CDBRecordList::RebuildColumns() {
  DeleteAllItems();
  DeleteAllColumns();
  if (!m_pProfile) return false;
  int n = 0;
  for (int i = 0; i < m_pProfile->GetItemCount(); ++i) {
    const CCatalogItem* key = m_pProfile->GetKey(i);
    if (!key->IsReportKey()) continue;
    const wxString title = plat::gui::ToWx(key->GetDisplayName());
    // Numeric keys are right-aligned; each column opens at a width of 80 for its title.
    InsertColumn(n++, title, key->IsNumeric() ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                 plat::gui::ColumnWidth(this, 80, title));
  }
  return n > 0;
}

CDBRecordList::RecordCells CDBRecordList::CellsOf(const CCatalogRecord& record) {
  RecordCells cells;
  // A record that matched no report key gives no cells, and AddRecord makes no row for it.
  if (!record.HasReportMatches()) return cells;
  for (int i = 0; i < record.GetSize(); ++i) {
    const CCatalogEntry* entry = record.GetEntry(i);
    // An entry whose report index is -1 matched no report key and has no column.
    if (entry && entry->GetReportIndex() != -1) cells.emplace_back(entry->GetReportIndex(), entry->GetValue());
  }
  return cells;
}

void CDBRecordList::AddRecord(const RecordCells& cells) {
  // No row is made without a profile or for a record without cells.
  if (!m_pProfile || cells.empty()) return;
  const long row = InsertItem(GetItemCount(), wxEmptyString, AppImage(m_pProfile->Context(), kIconRecord));
  // A key that occurs twice in a file shows its last value.
  for (const auto& [column, value] : cells) {
    // Report indices beyond the columns made by RebuildColumns are dropped.
    if (column >= GetColumnCount()) continue;
    const wxString text = plat::gui::ToWx(value);
    SetItem(row, column, text);
    // The first records widen their columns as they come; the rest at the end of the run.
    if (row < kRecordsFittedAsRead) plat::gui::FitColumnToCell(this, column, text, column == 0 ? plat::gui::RowIconWidth(this) : 0);
  }
}

void CDBRecordList::EndRun() { plat::gui::FitColumnsToRows(this); }

// ---- The tab view ----

CDBTabView::CDBTabView(wxWindow* parent, int id)
    : wxNotebook(parent, id, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM) {
  SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  // Both lists share the pane's control id; the record list starts hidden and becomes a page only
  // when Rebuild finds report keys.
  m_listItems = new CDBItemList(this, this, IDC_VIEW_PANE);
  m_listRecords = new CDBRecordList(this, this, IDC_VIEW_PANE);
  m_listRecords->Hide();
  AddPage(m_listItems, plat::gui::ToWx(plat::LoadString(IDS_TAB_ITEMS)), true);
  plat::gui::MarkCurrentRowOnFocus(*m_listItems);
  plat::gui::MarkCurrentRowOnFocus(*m_listRecords);
  // Ctrl+PageDown and Ctrl+Tab (Ctrl+PageUp, Ctrl+Shift+Tab) on a list show the next (previous)
  // tab, whose list takes the keyboard.
  for (wxListCtrl* list : {static_cast<wxListCtrl*>(m_listItems), static_cast<wxListCtrl*>(m_listRecords)}) {
    list->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      // PageStepOfKey gives 0 for other keys, which go on to the list; otherwise its sign picks
      // the direction.
      const int step = plat::gui::PageStepOfKey(e);
      if (step == 0) {
        e.Skip();
        return;
      }
      // With only the statistics page the key is consumed and nothing changes.
      if (GetPageCount() < 2) return;
      AdvanceSelection(step > 0);
      if (GetCurrentPage() != nullptr) GetCurrentPage()->SetFocus();
    });
  }
  // A tab chosen by a click: its list takes the keyboard from the row of tabs, where the toolkit
  // leaves it.
  Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    e.Skip();
    // Deferred until the toolkit has finished changing pages; the page takes focus only when the
    // notebook itself holds it, so a change made while focus is elsewhere leaves focus alone.
    CallAfter([this] {
      if (FindFocus() == this && GetCurrentPage() != nullptr) GetCurrentPage()->SetFocus();
    });
  });
  (void)kTabStrip;
}

void CDBTabView::SetRunOutcome(const std::string& headline) {
  // An unchanged headline returns at once, skipping the header rewrite and widening.
  if (headline == m_strRunOutcome) return;
  m_strRunOutcome = headline;
  // The title of the statistics list's first column carries it: GTK keeps a tab's width when its
  // text changes, so a tab's title would be cut.
  const std::string title = plat::LoadString(IDS_COL_ITEM_NAME);
  wxListItem column;
  column.SetMask(wxLIST_MASK_TEXT);
  // A headline such as "X" gives the title followed by " : X"; an empty one restores the plain
  // title.
  const wxString text = plat::gui::ToWx(headline.empty() ? title : title + " : " + headline);
  column.SetText(text);
  m_listItems->SetColumn(0, column);
  // The headline is read whole: its column widens to it.
  WidenToCells(m_listItems);
  m_listItems->Refresh();  // the header too
}

CDBTabView::~CDBTabView() {
  // The record list is no page while the profile has no report key: it goes with the pane.
  if (GetPageCount() < 2 && m_listRecords) m_listRecords->Destroy();
}

// The profile pointer is not owned; each list keeps its own copy, so it is set on all three here
// together.
void CDBTabView::SetProfile(CConfigDB* profile) {
  m_pProfile = profile;
  m_listItems->SetProfile(profile);
  m_listRecords->SetProfile(profile);
}

void CDBTabView::OnItemDoubleClick() {
  if (m_pOwner) m_pOwner->EditSelectedKeys();
}

void CDBTabView::OnItemRightClick() {
  if (m_pOwner) m_pOwner->OnPaneContextMenu();
}

bool CDBTabView::Rebuild() {
  // The toolkit gives the focus of a page taken away to the row of tabs: the list gets it back.
  const bool hadFocus = HasFocus() || m_listItems->HasFocus() || m_listRecords->HasFocus();
  while (GetPageCount() > 0) RemovePage(GetPageCount() - 1);
  m_listItems->FillItems();
  AddPage(m_listItems, plat::gui::ToWx(plat::LoadString(IDS_TAB_ITEMS)), true);
  // The records tab appears only when at least one report column was made; otherwise the record
  // list is hidden again.
  if (m_listRecords->RebuildColumns()) {
    m_listRecords->Show();  // GTK shows no tab for a hidden page
    AddPage(m_listRecords, plat::gui::ToWx(plat::LoadString(IDS_TAB_RECORDS)), false);
  } else {
    m_listItems->Show();
    m_listRecords->Hide();
  }
  // Focus returns to the statistics list only if the pane held it before the pages were removed.
  if (hadFocus) m_listItems->SetFocus();
  return true;
}

bool CDBTabView::EditSelected() {
  if (GetSelection() != 0 || !m_pProfile) return false;
  bool changed = false;
  // Dialogs open one after another for each selected row, top to bottom; one OK is enough to
  // report a change even when later dialogs are cancelled.
  for (long row = m_listItems->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = m_listItems->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    CCatalogItem* key = m_listItems->GetRowItem(row);
    if (key && key->EditModal(m_pProfile) != IDCANCEL) changed = true;
  }
  return changed;
}

bool CDBTabView::DeleteSelected() {
  if (GetSelection() != 0 || !m_pProfile) return false;
  CDeleteItemsDlg confirm(this);
  bool any = false;
  for (long row = m_listItems->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = m_listItems->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    if (CCatalogItem* key = m_listItems->GetRowItem(row)) {
      // Names are gathered first so that a single confirmation lists every selected key.
      confirm.AddName(key->GetName());
      any = true;
    }
  }
  // When no selected row has a key or the user cancels, nothing is removed and the profile is not
  // marked modified.
  if (!any || confirm.DoModal() == IDCANCEL) return false;
  m_pProfile->SetModifiedFlag(true);
  // The first selected row is looked up again on each pass, because deleting a row shifts the
  // indices of those below it.
  for (long row; (row = m_listItems->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;) {
    CCatalogItem* key = m_listItems->GetRowItem(row);
    m_listItems->DeleteItem(row);
    // The profile entry is found by pointer, since the row's position need not match the key's
    // index after a sort.
    for (int i = 0; i < m_pProfile->GetItemCount(); ++i) {
      if (m_pProfile->GetKey(i) != key) continue;
      m_pProfile->RemoveItemAt(i);  // the key goes with the returned entry
      break;
    }
  }
  return true;
}

void CDBTabView::BeginRun(int found) {
  m_listItems->BeginRun(found);
  m_listRecords->BeginRun(found);
}

void CDBTabView::OnRecordRead(const CDBRecordList::RecordCells& cells) { m_listRecords->AddRecord(cells); }

void CDBTabView::OnFileFinished(const CDBItemList::StatCells* stats) {
  // Null when no statistics came with this file; the count cells then keep their values until the
  // next snapshot or EndRun.
  if (stats) m_listItems->ApplyStats(*stats);
  m_listRecords->OnFileFinished();
}

void CDBTabView::EndRun() {
  m_listItems->EndRun();
  m_listRecords->EndRun();
}
