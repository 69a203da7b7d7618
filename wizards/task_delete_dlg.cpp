/*
 * Lists the scheduler's work items whose program is the launcher, and deletes the rows the user
 * selects. EnumConsoleTasks builds one entry per item: its name, then each trigger's text, all
 * joined by kSeparator. FillList splits each entry into the list's two columns and keeps the names
 * in m_rowNames, from which DeleteSelected rebuilds the work item names. The key, click and focus
 * handlers share m_anchor and m_keepAnchor so that each Shift range starts from a known row.
 * DoModal builds the window before Refresh fills it; without a window, FillList and SelectedRows
 * use m_selectedRows instead of the list.
 */
#include "wizards/task_delete_dlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "console/console_app.h"
#include "platform/command_line_tokens.h"
#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/list_columns.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "wizards/task_utils.h"

namespace {
// Joins an entry's name and its trigger texts. SplitEntry cuts only at the first one, so the
// schedule column shows every trigger text, still joined by this character.
constexpr char kSeparator = 0x0B;
// The dialog's opening size in dialog units; DoModal may widen it to fit the filled columns.
const wxSize kSizeDu(263, 154);
constexpr int kGap = 7;
// Base widths of the two columns, passed to ColumnWidth. FillList sets the schedule column back to
// kScheduleWidth on every refill.
constexpr int kNameWidth = 200;
constexpr int kScheduleWidth = 212;

// A control's text from the dialog template's resources, read as UTF-8.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_TASK_DELETE, control)); }

// String IDS_TASK_ERROR_STEP filled with the base message and the name of the scheduler call that
// failed, such as "Enum" or "Delete".
std::string StepFailure(unsigned baseId, const char* step) {
  return plat::FormatMessage(plat::LoadString(IDS_TASK_ERROR_STEP), {plat::LoadString(baseId), std::string(step)});
}
}  // namespace

// The scheduler is kept only when it is created. Otherwise m_pScheduler stays empty, so
// EnumConsoleTasks fails at its "Enum" step and DeleteSelected gets E_POINTER.
CTaskDeleteDlg::CTaskDeleteDlg(wxWindow* parent) : m_parent(parent) {
  std::shared_ptr<plat::ITaskScheduler> scheduler;
  if (SUCCEEDED(plat::CreateTaskScheduler(&scheduler))) m_pScheduler = std::move(scheduler);
}

CTaskDeleteDlg::~CTaskDeleteDlg() = default;

// The suffix test ignores case, so "Backup.JOB" gives "Backup". A name shorter than four
// characters is returned as it is.
std::string CTaskDeleteDlg::TaskNameOf(const std::string& fileName) {
  if (fileName.size() >= 4 && plat::cp932::EqualsNoCase(fileName.substr(fileName.size() - 4), ".job"))
    return fileName.substr(0, fileName.size() - 4);
  return fileName;
}

// The stored program must split into exactly one token, so a program followed by arguments is not
// taken. Only '/' separates directories here, and the remaining file name must equal the
// launcher's name whole, ignoring case.
bool CTaskDeleteDlg::IsLauncherProgram(const std::string& program) {
  const std::vector<std::string> tokens = plat::SplitCommandLine(program.c_str());
  if (tokens.size() != 1) return false;
  const std::string& path = tokens[0];
  const std::size_t slash = plat::cp932::ReverseFind(path, '/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  return plat::cp932::EqualsNoCase(file, "ostrel2");
}

// The resource format receives year, month, day, hour and minute, in that order.
std::string CTaskDeleteDlg::TriggerText(const TASK_TRIGGER& t) {
  return plat::StringPrintf(plat::LoadString(IDS_TASK_START_FORMAT).c_str(), t.wBeginYear, t.wBeginMonth, t.wBeginDay, t.wStartHour,
                            t.wStartMinute);
}

// With no separator the whole entry is the name and the schedule is empty.
void CTaskDeleteDlg::SplitEntry(const std::string& entry, std::string* name, std::string* schedule) {
  const std::size_t sep = entry.find(kSeparator);
  *name = entry.substr(0, sep);
  *schedule = sep == std::string::npos ? std::string() : entry.substr(sep + 1);
}

// A failing scheduler call ends the whole enumeration with its step name, and m_entries then holds
// only the items read before it. Items whose program is not the launcher are skipped before their
// triggers are read.
bool CTaskDeleteDlg::EnumConsoleTasks(std::string& error) {
  CWaitCursor wait;
  m_entries.clear();
  auto fail = [&error](const char* step) {
    error = StepFailure(IDS_TASK_ENUM_FAILED, step);
    return false;
  };
  std::shared_ptr<plat::IEnumWorkItems> items;
  if (!m_pScheduler || FAILED(m_pScheduler->Enum(&items)) || !items) return fail("Enum");
  std::wstring wideName;
  // Any result other than S_OK ends the loop as a normal end of the list, an error included.
  while (items->Next(&wideName) == S_OK) {
    std::shared_ptr<plat::ITask> task;
    if (FAILED(m_pScheduler->Activate(wideName, &task)) || !task) return fail("Activate");
    std::wstring program;
    if (FAILED(task->GetApplicationName(&program))) return fail("GetApplicationName");
    if (!IsLauncherProgram(WideToAnsi(program))) continue;
    std::string entry = TaskNameOf(WideToAnsi(wideName));
    WORD count = 0;
    if (FAILED(task->GetTriggerCount(&count))) return fail("GetTriggerCount");
    // Each trigger appends kSeparator and its text, so two triggers give name, separator, text1,
    // separator, text2.
    for (WORD i = 0; i < count; ++i) {
      std::shared_ptr<plat::ITaskTrigger> trigger;
      TASK_TRIGGER t{};
      if (FAILED(task->GetTrigger(i, &trigger)) || !trigger || FAILED(trigger->GetTrigger(&t))) return fail("GetTrigger");
      entry += kSeparator;
      entry += TriggerText(t);
    }
    m_entries.push_back(entry);
  }
  return true;
}

// On failure the list, m_rowNames and the selection stay as they were, though m_entries may
// already have been partly refilled.
void CTaskDeleteDlg::Refresh() {
  CWaitCursor wait;
  std::string error;
  if (!EnumConsoleTasks(error)) {
    plat::gui::MessageBox(m_window, error, g_strAppTitle, MB_OK | MB_ICONERROR);
    return;
  }
  FillList();
}

// m_rowNames is rebuilt first, so row indexes from the list or from m_selectedRows name the
// matching work item.
void CTaskDeleteDlg::FillList() {
  m_rowNames.clear();
  m_selectedRows.clear();
  for (const std::string& entry : m_entries) {
    std::string name, schedule;
    SplitEntry(entry, &name, &schedule);
    m_rowNames.push_back(name);
  }
  if (!m_list) {
    // Without a window the first row counts as selected, so DeleteSelected still has a row to act
    // on.
    if (!m_rowNames.empty()) m_selectedRows = {0};
    return;
  }
  m_list->DeleteAllItems();
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    std::string name, schedule;
    SplitEntry(m_entries[i], &name, &schedule);
    const long row = m_list->InsertItem(static_cast<long>(i), plat::gui::ToWx(name));
    m_list->SetItem(row, 1, plat::gui::ToWx(schedule));
  }
  // The schedule column keeps its width, or widens to show its longest text whole.
  m_list->SetColumnWidth(1, kScheduleWidth);
  plat::gui::WidenToValues(m_list, 1);
  // Selecting and focusing row 0 makes it the anchor. With no rows, Delete is disabled and the
  // focus moves to the close button.
  m_anchor = -1;
  if (m_list->GetItemCount() > 0) {
    m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_anchor = 0;
    m_btnDelete->Enable();
  } else {
    m_btnDelete->Disable();
    if (wxWindow* close = m_window->FindWindow(IDC_TASK_CLOSE)) close->SetFocus();
  }
}

// The list reports its selected rows in ascending order, which is why deletion runs top down.
std::vector<int> CTaskDeleteDlg::SelectedRows() const {
  if (!m_list) return m_selectedRows;
  std::vector<int> rows;
  for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<int>(row));
  return rows;
}

// Rows outside m_rowNames are skipped. ".job" is put back on the stored name to rebuild the work
// item name. A failure appends TaskFailureHint's text, when there is one, on a new line, and the
// rows after it are not tried.
bool CTaskDeleteDlg::DeleteSelected(std::string& error) {
  CWaitCursor wait;
  for (int row : SelectedRows()) {
    if (row < 0 || row >= static_cast<int>(m_rowNames.size())) continue;
    const HRESULT hr = m_pScheduler ? m_pScheduler->Delete(AnsiToWide(m_rowNames[row] + ".job")) : E_POINTER;
    if (FAILED(hr)) {
      error = StepFailure(IDS_TASK_DELETE_FAILED, "Delete");
      const std::string hint = TaskFailureHint(hr);
      if (!hint.empty()) error += "\r\n" + hint;
      return false;
    }
  }
  return true;
}

// Example: anchor 2, row 5 selects rows 2 to 5. Without keepOthers every other row is deselected;
// with it, the other rows keep their state. When the anchor is not valid, the focused row, else
// the row itself, becomes the anchor.
void CTaskDeleteDlg::ExtendSelection(int row, bool keepOthers) {
  const int count = m_list->GetItemCount();
  if (row < 0 || row >= count) return;
  if (m_anchor < 0 || m_anchor >= count) {
    const long focused = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    m_anchor = focused >= 0 ? static_cast<int>(focused) : row;
  }
  const int first = std::min(m_anchor, row), last = std::max(m_anchor, row);
  for (int i = 0; i < count; ++i) {
    const bool inside = i >= first && i <= last;
    if (inside || !keepOthers) m_list->SetItemState(i, inside ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }
  // m_keepAnchor makes OnListFocused ignore this focus change, so the anchor stays put for the
  // next Shift step.
  m_keepAnchor = true;
  m_list->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
  m_keepAnchor = false;
  m_list->EnsureVisible(row);
}

// Finds the target row of a navigation key; any other key goes on to the list. With Shift and
// without Alt, ExtendSelection replaces the list's own handling, with the target clamped to the
// rows. Example: 6 rows, focus on row 3, 10 rows per page (a page step of 9): PageDown aims at row
// 12 and selects up to row 5.
void CTaskDeleteDlg::OnListKey(wxKeyEvent& event) {
  const int count = m_list->GetItemCount();
  long current = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  // With no focused row, counting starts from the anchor, or from row 0.
  if (current < 0) current = std::max(m_anchor, 0);
  const long page = std::max(m_list->GetCountPerPage() - 1, 1);
  long target = 0;
  switch (event.GetKeyCode()) {
    case WXK_UP: case WXK_NUMPAD_UP: target = current - 1; break;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: target = current + 1; break;
    case WXK_HOME: case WXK_NUMPAD_HOME: target = 0; break;
    case WXK_END: case WXK_NUMPAD_END: target = count - 1; break;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: target = current - page; break;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: target = current + page; break;
    default:
      event.Skip();
      return;
  }
  if (!event.ShiftDown() || event.AltDown() || count == 0) {
    // Ctrl moves the focus without the selection, and leaves the anchor where it was.
    if (event.ControlDown() && !event.AltDown()) {
      // The flag is cleared by a queued call, after the list's own handling of this key has moved
      // the focus.
      m_keepAnchor = true;
      m_list->CallAfter([this] { m_keepAnchor = false; });
    }
    event.Skip();
    return;
  }
  ExtendSelection(static_cast<int>(std::clamp<long>(target, 0, count - 1)), event.ControlDown());
}

// Only a Shift click on a row is handled here; every other click goes on to the list. The handled
// event is not skipped, so the list is given the focus explicitly.
void CTaskDeleteDlg::OnListClick(wxMouseEvent& event) {
  int flags = 0;
  const long row = event.ShiftDown() ? m_list->HitTest(event.GetPosition(), flags) : -1;
  if (row < 0) {
    event.Skip();
    return;
  }
  m_list->SetFocus();
  ExtendSelection(static_cast<int>(row), event.ControlDown());
}

// The anchor follows every focus change except those made while m_keepAnchor is set.
void CTaskDeleteDlg::OnListFocused(int row) {
  if (!m_keepAnchor) m_anchor = row;
}

// After a successful deletion the tasks are enumerated again. After a failure the list stays as it
// was, still showing rows deleted before the failing one.
void CTaskDeleteDlg::OnDelete() {
  if (m_list && SelectedRows().empty()) return;  // the button is disabled then
  std::string error;
  if (DeleteSelected(error))
    Refresh();
  else
    plat::gui::MessageBox(m_window, error, g_strAppTitle, MB_OK | MB_ICONERROR);
}

// Must run before Refresh, because FillList writes to column 1.
void CTaskDeleteDlg::InitColumns() {
  m_list->DeleteAllItems();
  const wxString name = plat::gui::ToWx(plat::LoadString(IDS_COL_TASK_NAME));
  const wxString schedule = plat::gui::ToWx(plat::LoadString(IDS_COL_SCHEDULE));
  m_list->AppendColumn(name, wxLIST_FORMAT_LEFT, plat::gui::ColumnWidth(m_list, kNameWidth, name));
  m_list->AppendColumn(schedule, wxLIST_FORMAT_LEFT, plat::gui::ColumnWidth(m_list, kScheduleWidth, schedule));
}

// The dialog lives in this call. m_window, m_list and m_btnDelete point into it only while it is
// shown, and are reset before it is destroyed.
int CTaskDeleteDlg::DoModal() {
  wxDialog dialog(m_parent, wxID_ANY, Text(IDT_CAPTION), wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  plat::gui::ApplyDialogFont(&dialog);
  m_window = &dialog;
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_list = new wxListCtrl(&dialog, IDC_TASK_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN);
  top->Add(m_list, 1, wxEXPAND | wxALL, kGap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_btnDelete = new wxButton(&dialog, IDC_TASK_DELETE, Text(IDC_TASK_DELETE));
  auto* refresh = new wxButton(&dialog, IDC_TASK_REFRESH, Text(IDC_TASK_REFRESH));
  auto* close = new wxButton(&dialog, IDC_TASK_CLOSE, Text(IDC_TASK_CLOSE));
  buttons->Add(m_btnDelete, 0, wxRIGHT, kGap);
  buttons->Add(refresh);
  buttons->AddStretchSpacer();
  buttons->Add(close);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  close->SetDefault();
  // Esc and the close box act as 閉じる (the dialog has no cancel button).
  dialog.SetEscapeId(IDC_TASK_CLOSE);
  dialog.SetAffirmativeId(IDC_TASK_CLOSE);
  m_btnDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
  // 削除 is there while a row is selected.
  m_btnDelete->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_list && !SelectedRows().empty()); });
  m_list->Bind(wxEVT_KEY_DOWN, &CTaskDeleteDlg::OnListKey, this);
  m_list->Bind(wxEVT_LEFT_DOWN, &CTaskDeleteDlg::OnListClick, this);
  m_list->Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& e) {
    e.Skip();
    OnListFocused(static_cast<int>(e.GetIndex()));
  });
  refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Refresh(); });
  // Close ends the modal loop with wxID_OK, which DoModal returns as IDOK.
  close->Bind(wxEVT_BUTTON, [&dialog](wxCommandEvent&) { dialog.EndModal(wxID_OK); });
  dialog.SetSizer(top);
  dialog.SetSize(dialog.ConvertDialogToPixels(kSizeDu));
  dialog.Layout();

  // Refresh runs before the width is measured, because FillList widens column 1 to fit its longest
  // text.
  InitColumns();
  Refresh();
  // Wide enough for both columns as filled.
  const int wanted = m_list->GetColumnWidth(0) + m_list->GetColumnWidth(1) + 2 * kGap + dialog.FromDIP(24);
  // The dialog only grows wider; its height stays.
  if (dialog.GetSize().x < wanted) dialog.SetSize(wanted, dialog.GetSize().y);
  dialog.CentreOnParent();
  const int result = dialog.ShowModal();
  m_window = nullptr;
  m_list = nullptr;
  m_btnDelete = nullptr;
  return result == wxID_OK ? IDOK : IDCANCEL;
}
