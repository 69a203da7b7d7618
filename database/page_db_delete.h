#pragma once
// The installed-database page of the database profile ("インストール済みデータベース", dialog
// 1075): both catalog roots with their data sources, tables and columns, of which a data source,
// a table or a whole root is deleted with all that hangs on it. The roots are read again from the
// registry on every showing and after every deletion. Its window (CPageDBDeleteWindow in
// db_page_window) shows them as a tree and opens the ODBC data-source dialog.
#include <string>
#include <vector>

#include "profiles/settings_page.h"
#include "resources/resource_ids.h"

class CDBConfig;
class CDBSys;

class CPageDBDelete : public CSettingsPage {
 public:
  enum : unsigned { IDD = IDD_DB_DELETE_PAGE };

  explicit CPageDBDelete(const CProfileContext& context);

  // A disabled page refuses to become active, so a wizard skips it.
  virtual void SetDisabled(bool disabled) { SetHidden(disabled); }
  // Called once by the profile: the roots are not owned.
  virtual void SetRoots(CDBSys* systemRoot, CDBSys* userRoot);
  CDBSys* SystemRoot() const { return m_pSystemRoot; }
  CDBSys* UserRoot() const { return m_pUserRoot; }
  // Both roots read again from the registry.
  virtual void RefreshTree();

  // What deleting node removes, for the confirmation: the data sources and table files.
  static std::vector<std::string> DescribeDeletion(CDBConfig* node);
  // The number of data sources of a root (the second question before a root goes).
  static int CountDataSources(CDBConfig* node);
  // Asks (the item's text with what goes, and once more for a root) and deletes the node with
  // all that hangs on it; false when nothing was asked for or the user said no.
  bool ConfirmAndDelete(CDBConfig* node, const std::string& text);

  // Reads the roots again, even while disabled; false while disabled.
  bool OnSetActive() override;
  bool DoDataExchange(bool) override { return true; }

 private:
  CDBSys* m_pSystemRoot = nullptr;
  CDBSys* m_pUserRoot = nullptr;
};
