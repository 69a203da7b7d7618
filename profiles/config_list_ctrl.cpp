/*
 * Holds a list's columns and rows in memory, each row with its texts, image, entry pointer and
 * selection flag, and mirrors every change onto an IListControl while one is attached. The model
 * works with no control at all. Attach rebuilds the control from it, and Detach keeps the
 * selection. Before any change that moves row indexes, PullSelection copies the control's
 * selection into the rows, so that Rebuild and ShowRow can apply it again.
 */
#include "profiles/config_list_ctrl.h"

#include <algorithm>

CConfigListCtrl::CConfigListCtrl() = default;
CConfigListCtrl::~CConfigListCtrl() = default;

// The stored columns replace whatever the new control had, then every row is inserted again.
// Attaching null only drops the old control.
void CConfigListCtrl::Attach(std::unique_ptr<IListControl> control) {
  m_pCtrl = std::move(control);
  if (!m_pCtrl) return;
  m_pCtrl->DeleteAllColumns();
  for (size_t c = 0; c < m_aColumns.size(); ++c)
    m_pCtrl->InsertColumn(static_cast<int>(c), m_aColumns[c].heading, m_aColumns[c].align, m_aColumns[c].width);
  Rebuild();
}

void CConfigListCtrl::Detach() {
  // The selection is copied into the rows before the control goes, so it survives while no window
  // exists.
  PullSelection();
  m_pCtrl.reset();
}

int CConfigListCtrl::InsertColumn(int col, const std::string& heading, Align align, int width) {
  // Out-of-range positions are clamped: column 9 in a two-column list becomes 2, which appends.
  col = std::clamp(col, 0, GetColumnCount());
  m_aColumns.insert(m_aColumns.begin() + col, Column{heading, align, width});
  for (Row& r : m_aRows) {
    // Rows with fewer texts than col are left short; SetItemText pads them when a cell is set.
    if (static_cast<int>(r.texts.size()) >= col) r.texts.insert(r.texts.begin() + col, std::string());
  }
  if (m_pCtrl) m_pCtrl->InsertColumn(col, heading, align, width);
  return col;
}

std::string CConfigListCtrl::GetColumnHeading(int col) const {
  return col >= 0 && col < GetColumnCount() ? m_aColumns[static_cast<size_t>(col)].heading : std::string();
}

void CConfigListCtrl::DeleteAllColumns() {
  m_aColumns.clear();
  if (m_pCtrl) m_pCtrl->DeleteAllColumns();
}

int CConfigListCtrl::InsertItem(int index, const std::string& text, int image, CItemDlg* pData) {
  PullSelection();
  // Negative or too-large indexes append: with 3 rows, index -1 becomes 3.
  if (index < 0 || index > GetItemCount()) index = GetItemCount();
  // Texts are sized to the column count, never below 1, so texts[0] always exists.
  Row r{std::vector<std::string>(std::max<size_t>(1, m_aColumns.size())), image, pData, false};
  r.texts[0] = text;
  m_aRows.insert(m_aRows.begin() + index, std::move(r));
  if (m_pCtrl) ShowRow(index, true);
  return index;
}

BOOL CConfigListCtrl::SetItemText(int row, int col, const std::string& text) {
  if (row < 0 || row >= GetItemCount() || col < 0) return FALSE;
  Row& r = m_aRows[static_cast<size_t>(row)];
  // A column beyond the stored texts grows the row. A column the control lacks is kept only in the
  // model.
  if (static_cast<int>(r.texts.size()) <= col) r.texts.resize(static_cast<size_t>(col) + 1);
  r.texts[static_cast<size_t>(col)] = text;
  if (m_pCtrl && col < m_pCtrl->GetColumnCount()) m_pCtrl->SetCell(row, col, text);
  return TRUE;
}

std::string CConfigListCtrl::GetItemText(int row, int col) const {
  if (row < 0 || row >= GetItemCount() || col < 0) return std::string();
  const Row& r = m_aRows[static_cast<size_t>(row)];
  return col < static_cast<int>(r.texts.size()) ? r.texts[static_cast<size_t>(col)] : std::string();
}

int CConfigListCtrl::GetItemImage(int row) const {
  return row >= 0 && row < GetItemCount() ? m_aRows[static_cast<size_t>(row)].image : -1;
}

CItemDlg* CConfigListCtrl::GetItemData(int row) const {
  return row >= 0 && row < GetItemCount() ? m_aRows[static_cast<size_t>(row)].data : nullptr;
}

int CConfigListCtrl::FindItem(const CItemDlg* pData) const {
  for (size_t i = 0; i < m_aRows.size(); ++i) {
    if (m_aRows[i].data == pData) return static_cast<int>(i);
  }
  return -1;
}

BOOL CConfigListCtrl::DeleteItem(int row) {
  if (row < 0 || row >= GetItemCount()) return FALSE;
  PullSelection();
  m_aRows.erase(m_aRows.begin() + row);
  if (m_pCtrl) m_pCtrl->DeleteRow(row);
  return TRUE;
}

// The selection is not pulled because no rows remain.
BOOL CConfigListCtrl::DeleteAllItems() {
  m_aRows.clear();
  if (m_pCtrl) m_pCtrl->DeleteAllRows();
  return TRUE;
}

void CConfigListCtrl::SetItemSelected(int row, bool selected) {
  if (row < 0 || row >= GetItemCount()) return;
  m_aRows[static_cast<size_t>(row)].selected = selected;
  if (m_pCtrl) m_pCtrl->SetSelected(row, selected);
}

bool CConfigListCtrl::IsItemSelected(int row) const {
  if (row < 0 || row >= GetItemCount()) return false;
  // While a control is attached, its selection is the authority; the stored flags may be stale.
  if (m_pCtrl) return m_pCtrl->IsSelected(row);
  return m_aRows[static_cast<size_t>(row)].selected;
}

int CConfigListCtrl::GetSelectedCount() const {
  int n = 0;
  for (int i = 0; i < GetItemCount(); ++i) n += IsItemSelected(i) ? 1 : 0;
  return n;
}

int CConfigListCtrl::GetNextSelected(int after) const {
  // Passing -1 starts at row 0, the usual way to find the first selected row.
  for (int i = std::max(after + 1, 0); i < GetItemCount(); ++i) {
    if (IsItemSelected(i)) return i;
  }
  return -1;
}

void CConfigListCtrl::SortItems(const std::function<int(CItemDlg*, CItemDlg*)>& compare) {
  PullSelection();
  // Rows that compare equal keep their order, and the control is refilled afterwards in the new
  // order.
  std::stable_sort(m_aRows.begin(), m_aRows.end(),
                   [&compare](const Row& a, const Row& b) { return compare(a.data, b.data) < 0; });
  Rebuild();
}

void CConfigListCtrl::FocusRow(int row) {
  if (m_pCtrl && row >= 0 && row < GetItemCount()) m_pCtrl->FocusRow(row);
}

void CConfigListCtrl::PullSelection() const {
  if (!m_pCtrl) return;
  // Bounded by both counts, in case the control has fewer rows than the model.
  for (int i = 0; i < GetItemCount() && i < m_pCtrl->GetRowCount(); ++i)
    m_aRows[static_cast<size_t>(i)].selected = m_pCtrl->IsSelected(i);
}

void CConfigListCtrl::Rebuild() {
  if (!m_pCtrl) return;
  // Deleting and reinserting every row is bracketed by BeginUpdate and EndUpdate.
  m_pCtrl->BeginUpdate();
  m_pCtrl->DeleteAllRows();
  for (int i = 0; i < GetItemCount(); ++i) ShowRow(i, true);
  m_pCtrl->EndUpdate();
}

void CConfigListCtrl::ShowRow(int row, bool insert) {
  // Requires an attached control and a valid row. Cells past the control's column count are
  // skipped, and a stored selection is applied again.
  const Row& r = m_aRows[static_cast<size_t>(row)];
  if (insert) m_pCtrl->InsertRow(row, r.texts.empty() ? std::string() : r.texts[0], r.image);
  for (size_t c = 1; c < r.texts.size() && static_cast<int>(c) < m_pCtrl->GetColumnCount(); ++c)
    m_pCtrl->SetCell(row, static_cast<int>(c), r.texts[c]);
  if (r.selected) m_pCtrl->SetSelected(row, true);
}
