#include "platform/gui/list_columns.h"

#include <algorithm>

#include <wx/listctrl.h>

namespace plat::gui {

int ColumnWidth(const wxListCtrl* list, int width, const wxString& title, const wxString& sample, int iconWidth) {
  const int pad = list->FromDIP(16);
  width = std::max(width, list->GetTextExtent(title).x + pad);
  if (!sample.empty()) width = std::max(width, list->GetTextExtent(sample).x + pad + iconWidth);
  return width;
}

void WidenToValues(wxListCtrl* list, int column) {
  if (column < 0 || column >= list->GetColumnCount() || list->GetItemCount() == 0) return;
  const int before = list->GetColumnWidth(column);
  list->SetColumnWidth(column, wxLIST_AUTOSIZE);
  // The toolkit sizes to the text alone: a margin so that the last letter does not touch the edge.
  const int fitting = list->GetColumnWidth(column) + list->FromDIP(8);
  list->SetColumnWidth(column, std::max(before, fitting));
}

}  // namespace plat::gui
