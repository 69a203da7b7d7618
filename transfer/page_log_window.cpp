// The log page's window: the lines as rows with level icons, and the clear, save and load buttons.
#include "transfer/page_log_window.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "console/console_app.h"
#include "platform/dialog_texts.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/list_columns.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "transfer/log_info_dlg.h"

namespace {
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_SERVER_LOG_PAGE, control)); }

std::string ItemText(wxListCtrl* list, long row, int column) {
  // The rows were made from code page 932 text, so they convert back.
  return plat::gui::FromWx(list->GetItemText(row, column)).value_or(std::string());
}
}  // namespace

CPageLogWindow::CPageLogWindow(CPageLog& log) : PropertyPage(IDD_SERVER_LOG_PAGE), m_log(log) {
  SetTitle(plat::LoadString(IDS_TRANSFER_LOG));
  SetTabIcon(&theApp.m_imlSmall, theApp.SmallImagePos(CPageLog::kTabIcon));
}

CPageLogWindow::~CPageLogWindow() {
  if (m_list) m_log.AttachRows(nullptr);
}

void CPageLogWindow::CreateControls(wxWindow* parent) {
  // It starts no larger than the server page, which sets the sheet's size; it grows with the page.
  m_list = new wxListCtrl(parent, IDC_LOG_LIST, wxDefaultPosition, wxSize(400, 200),
                          wxLC_REPORT | wxBORDER_SUNKEN);
  auto* clear = new wxButton(parent, IDC_LOG_CLEAR, Text(IDC_LOG_CLEAR));
  auto* save = new wxButton(parent, IDC_LOG_SAVE, Text(IDC_LOG_SAVE));
  auto* load = new wxButton(parent, IDC_LOG_LOAD, Text(IDC_LOG_LOAD));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(clear, 0, wxLEFT, 6);
  buttons->Add(save, 0, wxLEFT, 6);
  buttons->Add(load, 0, wxLEFT, 6);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(m_list, 1, wxEXPAND | wxALL, 7);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  parent->SetSizer(top);

  clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); });
  save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); });
  load->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLoad(); });
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnDoubleClick(); });
}

bool CPageLogWindow::OnInitDialog() {
  PropertyPage::OnInitDialog();
  // The image list is the application's: shared, never deleted here.
  m_list->SetImageList(&theApp.m_imlSmall, wxIMAGE_LIST_SMALL);
  // Each column at least as wide as its title and a usual value in the page's font (the time
  // with its icon).
  const struct {
    unsigned title;
    int width;
    const char* sample;
  } columns[] = {{88, 100, "00/00 00:00:00"}, {39, 60, "NOTICE"}, {93, 75, "DESCRAMBLE"}, {94, 200, ""}, {40, 230, ""}};
  int index = 0;
  for (const auto& column : columns) {
    const wxString title = plat::gui::ToWx(plat::LoadString(column.title));
    const int icon = index == 0 ? m_list->FromDIP(20) : 0;
    m_list->InsertColumn(index++, title, wxLIST_FORMAT_LEFT,
                         plat::gui::ColumnWidth(m_list, column.width, title, wxString::FromUTF8(column.sample), icon));
  }
  m_log.AttachRows(this);
  m_log.FillList();
  // The subject and the details share the rest of the page's width: the details begin in view
  // (a row shows whole in its window, by Return or a double click).
  plat::gui::ShareLastTwoColumns(m_list);
  return true;
}

void CPageLogWindow::OnDestroyWindow() {
  m_log.AttachRows(nullptr);
  m_list = nullptr;
}

void CPageLogWindow::InsertRow(const std::string& time, int level, const std::string& event,
                         const std::string& subject, const std::string& detail) {
  if (!m_list) return;
  long row = m_list->InsertItem(m_list->GetItemCount(), plat::gui::ToWx(time), theApp.SmallImagePos(CPageLog::LevelIcon(level)));
  m_list->SetItem(row, 1, plat::gui::ToWx(CPageLog::LevelText(level)));
  m_list->SetItem(row, 2, plat::gui::ToWx(event));
  m_list->SetItem(row, 3, plat::gui::ToWx(subject));
  m_list->SetItem(row, 4, plat::gui::ToWx(detail));
}

void CPageLogWindow::OnClear() {
  if (m_list) m_list->DeleteAllItems();
  m_log.Clear();
}

std::string CPageLogWindow::ChooseFile(bool open) {
  std::string name = m_log.GetServerName();
  std::string proposed = CPageLog::IsSafeLogName(name) ? name + ".log" : std::string();
  plat::gui::FileDialog dialog(open, "log", proposed, plat::LoadString(IDS_LOG_FILE_FILTER), GetWindow());
  dialog.SetInitialDir(m_log.GetLogFolder());
  if (dialog.DoModal() != IDOK) return {};
  return dialog.GetPathName();
}

void CPageLogWindow::ShowOpenError(const std::string& path) {
  plat::gui::MessageBox(GetWindow(), plat::FormatMessage(plat::LoadString(IDS_CANNOT_OPEN_PROFILE), {path}), GetTitle(),
                        MB_OK | MB_ICONERROR);
}

void CPageLogWindow::OnSave() {
  std::string path = ChooseFile(false);
  if (path.empty()) return;
  if (!m_log.SaveToFile(path)) ShowOpenError(path);
}

void CPageLogWindow::OnLoad() {
  std::string path = ChooseFile(true);
  if (path.empty()) return;
  OnClear();
  if (!m_log.LoadFromFile(path)) {
    ShowOpenError(path);
    return;
  }
  m_log.FillList();
}

void CPageLogWindow::OnDoubleClick() {
  if (!m_list) return;
  for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    CLogInfoDlg dialog(GetWindow());
    dialog.m_strTime = ItemText(m_list, row, 0);
    dialog.m_strLevel = ItemText(m_list, row, 1);
    dialog.m_strEvent = ItemText(m_list, row, 2);
    dialog.m_strSubject = ItemText(m_list, row, 3);
    dialog.m_strDetail = ItemText(m_list, row, 4);
    int icon = CPageLog::IconOfLevelText(dialog.m_strLevel);
    if (icon >= 0) dialog.m_hIcon = theApp.m_aIcons[icon].hIconSmall;
    dialog.DoModal();
    if (!m_list) return;
  }
}
