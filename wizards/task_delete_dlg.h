#pragma once
// The scheduled-task deletion dialog: lists the scheduler's work items that run the ostrel2
// launcher, with the begin date and start time of each trigger, and deletes the selected rows.
// The console's schedule-delete command opens it modally: CTaskDeleteDlg dlg(nullptr); dlg.DoModal().
#include <memory>
#include <string>
#include <vector>

#include "platform/task_scheduler.h"

class wxWindow;
class wxDialog;
class wxListCtrl;
class wxButton;
class wxKeyEvent;
class wxMouseEvent;

class CTaskDeleteDlg {
 public:
  explicit CTaskDeleteDlg(wxWindow* parent = nullptr);
  ~CTaskDeleteDlg();
  CTaskDeleteDlg(const CTaskDeleteDlg&) = delete;
  CTaskDeleteDlg& operator=(const CTaskDeleteDlg&) = delete;

  // Shows the dialog; IDOK (Close) or IDCANCEL (Esc, the close box).
  int DoModal();
  wxDialog* GetWindow() const { return m_window; }

  // Refills m_entries; on false error holds the message.
  bool EnumConsoleTasks(std::string& error);
  // Enumerates and refills the list (on failure: the message, the list left as it was).
  void Refresh();
  // Deletes the work items of the selected rows, top down; on false error holds the message and
  // the rows after the failing one are not tried.
  bool DeleteSelected(std::string& error);
  void OnDelete();

  // ---- rules, without a window ----
  // The work item's name: its file name with a trailing ".job" removed.
  static std::string TaskNameOf(const std::string& fileName);
  // True when the work item's program (as stored: a path, in double quotes or not) is the
  // ostrel2 launcher, judged by its file name (any case).
  static bool IsLauncherProgram(const std::string& program);
  // String 312 filled with the trigger's begin date and start time.
  static std::string TriggerText(const TASK_TRIGGER& t);
  // An entry split at its first 0x0B: the name and the trigger texts.
  static void SplitEntry(const std::string& entry, std::string* name, std::string* schedule);

  std::vector<std::string> m_entries;
  std::shared_ptr<plat::ITaskScheduler> m_pScheduler;
  // The rows to delete when there is no window (and, with a window, the list's selection).
  std::vector<int> m_selectedRows;

 private:
  void InitColumns();
  void FillList();
  std::vector<int> SelectedRows() const;
  // Shift with an arrow, Home, End, a page key or a click selects the rows from the anchor (the
  // row selected at opening, else the last one reached without Shift) to the row reached; with
  // Ctrl as well, the rows selected before stay selected. The toolkit's own list has no anchor
  // until the keyboard or the pointer has chosen a row, and selected nothing from the row chosen
  // at opening.
  void OnListKey(wxKeyEvent& event);
  void OnListClick(wxMouseEvent& event);
  void OnListFocused(int row);
  void ExtendSelection(int row, bool keepOthers);

  wxWindow* m_parent;
  wxDialog* m_window = nullptr;
  wxListCtrl* m_list = nullptr;      // control 1286
  wxButton* m_btnDelete = nullptr;   // control 3203
  std::vector<std::string> m_rowNames;  // column 0 of each row
  int m_anchor = -1;                    // where Shift selects from
  bool m_keepAnchor = false;            // the focus moves by Shift's selection or by Ctrl and an arrow
};
