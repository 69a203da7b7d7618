// The log page's window: a list of the lines with level icons and the clear, save and load buttons.
#include <wx/listctrl.h>

#include "platform/gui/wx_text.h"
#include "transfer/page_log.h"

void CPageLog::InsertRow(const std::string& time, int level, const std::string& event,
                         const std::string& subject, const std::string& detail) {
  if (!m_list) return;
  long row = m_list->InsertItem(m_list->GetItemCount(), plat::gui::ToWx(time));
  m_list->SetItem(row, 1, plat::gui::ToWx(LevelText(level)));
  m_list->SetItem(row, 2, plat::gui::ToWx(event));
  m_list->SetItem(row, 3, plat::gui::ToWx(subject));
  m_list->SetItem(row, 4, plat::gui::ToWx(detail));
}
