#pragma once
// The window half of the database profile's key-list page (1061): the base's page with the move
// buttons beside the list, "全て追加(&V)" below them and the delete button as "除外(&X)...".
#include "profiles/config_page_window.h"

namespace plat::gui {
class PropertySheet;
}
class CConfigDB;

class CConfigDBPage : public CConfigPage {
 public:
  explicit CConfigDBPage(CConfigDB& config);
  void CreateControls(wxWindow* parent) override;

 private:
  CConfigDB& m_db;
};

// The database profile's settings pages added to a sheet: the creation definition; the input
// and installed-database pages; or all three (input, creation definition, installed databases).
void AddDatabaseConfigPage(plat::gui::PropertySheet& sheet, CConfigDB& profile);
void AddDatabaseInputPages(plat::gui::PropertySheet& sheet, CConfigDB& profile);
void AddDatabasePages(plat::gui::PropertySheet& sheet, CConfigDB& profile);
