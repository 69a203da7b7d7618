/*
 * Builds the shared base of the database settings pages from the model's template id, title and
 * tab icon, and maps each page model to the window half it keeps, which PageOf hands to the sheet.
 */
#include "database/db_page_window.h"

#include "database/db_window_support.h"
#include "database/page_db_config.h"
#include "database/page_db_delete.h"
#include "database/page_db_input.h"
#include "profiles/settings_page.h"
#include "profiles/settings_page_window.h"

CDBPageWindow::CDBPageWindow(CSettingsPage& page) : PropertyPage(page.GetTemplateId()), m_model(page) {
  SetTitle(page.GetTitle());
  SetTemplateSize(274, 267);
  const int pos = dbwin::AppImage(page.Context(), page.GetTabIcon());
  // The tab icon is set only when the model's icon has a position in the application's image list;
  // a negative position leaves the tab without one.
  if (pos >= 0) SetTabIcon(dbwin::AppSmallImages(), pos);
}

// The model is asked first; when it refuses, the property page's own activation is not run at all.
bool CDBPageWindow::OnSetActive() { return m_model.OnSetActive() && PropertyPage::OnSetActive(); }

CPageDBInputWindow& PageOf(CPageDBInput& page) { return KeptWindowHalf<CPageDBInputWindow>(page); }
CPageDBConfigWindow& PageOf(CPageDBConfig& page) { return KeptWindowHalf<CPageDBConfigWindow>(page); }
CPageDBDeleteWindow& PageOf(CPageDBDelete& page) { return KeptWindowHalf<CPageDBDeleteWindow>(page); }
