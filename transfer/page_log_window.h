#pragma once
// The log page of a server's property sheet (dialog 1026): shows the lines of a CPageLog as rows
// with level icons, and clears, saves and loads them. The log stays the server item's; the page
// lends it its list as the rows while the window exists.
#include <string>

#include "platform/gui/property_page.h"
#include "resources/resource_ids.h"
#include "transfer/page_log.h"

class wxListCtrl;

class CPageLogWindow : public plat::gui::PropertyPage, private ILogRows {
 public:

  // The log is not owned and must outlive the page.
  explicit CPageLogWindow(CPageLog& log);
  ~CPageLogWindow() override;

  CPageLog& GetLog() const { return m_log; }
  // The list control while the page is on screen, else null.
  wxListCtrl* GetListControl() const { return m_list; }

  void CreateControls(wxWindow* parent) override;
  // The columns, then the log's FillList into the list.
  bool OnInitDialog() override;
  void OnDestroyWindow() override;
  // Button 1106: deletes every row and empties the line list.
  void OnClear();
  // Buttons 1104 and 1105: a file dialog, then the log's SaveToFile or a load.
  void OnSave();
  void OnLoad();
  // Double-click: one CLogInfoDlg per selected row, from the top.
  void OnDoubleClick();

 private:
  void InsertRow(const std::string& time, int level, const std::string& event, const std::string& subject,
                 const std::string& detail) override;
  // The file dialogs of save and load.
  std::string ChooseFile(bool open);
  void ShowOpenError(const std::string& path);

  CPageLog& m_log;
  wxListCtrl* m_list = nullptr;  // control 1103
};
