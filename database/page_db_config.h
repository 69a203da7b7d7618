#pragma once
// The creation-definition page of the database profile ("作成定義", dialog 1063): whether a run
// writes and registers a table, its output folder and file name, the header line, the data source
// (name, system or user, description) and the unique-key column, kept and read from and written
// to section "DB" of the profile file. It looks at the registry catalog through the profile's two
// roots. Its window is CPageDBConfigWindow (db_page_window).
#include <string>
#include <vector>

#include "platform/private_profile.h"
#include "profiles/settings_page.h"
#include "resources/resource_ids.h"

class CDBSys;

class CPageDBConfig : public CSettingsPage {
 public:
  enum : unsigned { IDD = IDD_DB_CONFIG_PAGE };

  explicit CPageDBConfig(const CProfileContext& context);

  // Create switch, header suppression and system flag cleared, data source name and description
  // emptied, the unique key on as "UniqueKey"; the output folder and table file name stay.
  virtual void Reset();
  // A disabled page refuses to become active, so a wizard skips it.
  virtual void SetDisabled(bool disabled) { SetHidden(disabled); }
  // The system root, or else the user root, has a data source of that name holding a table of
  // that name (tables loaded when not yet loaded; names ignoring case).
  virtual bool TableExists(const std::string& dsn, const std::string& table);
  virtual void SetRoots(CDBSys* systemRoot, CDBSys* userRoot);
  CDBSys* SystemRoot() const { return m_pSystemRoot; }
  CDBSys* UserRoot() const { return m_pUserRoot; }
  virtual std::string GetDescription() const { return m_strDescription; }
  virtual void SetDescription(const std::string& text) { m_strDescription = text; }
  virtual bool IsSystem() const { return m_bSystem; }
  virtual void SetSystem(bool system) { m_bSystem = system; }
  virtual std::string GetUniqueKeyName() const { return m_strUniqueKey; }
  virtual bool HasUniqueKey() const { return m_bUniqueKey; }
  virtual std::string GetDSN() const { return m_strDSN; }
  virtual void SetDSN(const std::string& name) { m_strDSN = name; }
  virtual bool HasHeader() const { return !m_bNoHeader; }
  virtual void SetHeader(bool header) { m_bNoHeader = !header; }
  virtual bool IsCreateDatabase() const { return m_bCreate; }
  virtual void SetCreateDatabase(bool create) { m_bCreate = create; }
  virtual std::string GetTableName() const { return m_strTableName; }
  virtual void SetTableName(const std::string& name) { m_strTableName = name; }
  virtual std::string GetOutputDir() const { return m_strOutputDir; }
  virtual void SetOutputDir(const std::string& folder) { m_strOutputDir = folder; }
  // "OutputDir", "OutputFile", "NoHeader", "DSN", "System", "DSDescription"; the create
  // settings only while the switch is on, "NoHeader" only when the header is suppressed.
  virtual bool WriteProfile(plat::IniFile& ini) const;
  // Never fails; the create switch is on exactly when an output folder is read.
  virtual bool ReadProfile(const plat::IniFile& ini);
  // The first data source of root, other than name, whose path is the same folder (SameFolder).
  virtual bool FindDataSourceUsingDir(CDBSys* root, const std::string& folder, const std::string& name,
                                      std::string& other);
  // Two texts name the same folder: local folders compared after resolving ".", "..",
  // separators and links, with names as spelled (this file system tells case apart); share
  // folders with names ignoring case.
  static bool SameFolder(const std::string& a, const std::string& b);

  // The checks of the creation settings, in the page's order: folder, table file name (also one
  // that would leave the folder), data source name (also one ODBC refuses), a folder that another
  // user or system data source uses. False with the message and the control to focus.
  virtual bool CheckCreateSettings(const std::string& folder, const std::string& table, const std::string& dsn,
                                   std::string& message, int& control);
  // A table file name that names a file in the output folder; else false with the message.
  static bool CheckTableName(const std::string& table, std::string& message);
  // No other data source of either root uses the folder; else false with the message. The roots'
  // data sources are read again from the registry first.
  virtual bool CheckFolderNotUsed(const std::string& folder, const std::string& dsn, std::string& message);
  // The same check against the catalog as the registry holds it now, read into roots of its own
  // (for a run, which must not touch the roots the windows show).
  bool CheckFolderNotUsedInCatalog(const std::string& folder, const std::string& dsn, std::string& message);
  // Both roots read again from the registry, the user root first, with every data source's tables.
  void ReloadRoots();

  // Tables offered for a data source of the system or the user root: its tables, and
  // "catalog.tab" when missing.
  std::vector<std::string> TablesOffered(const std::string& dsn, bool system);

  // Each showing reads the roots again; false while disabled.
  bool OnSetActive() override;
  // The window moves the controls' values (checked by CheckCreateSettings) itself.
  bool DoDataExchange(bool) override { return true; }

 private:
  bool m_bCreate = false;
  std::string m_strOutputDir;
  std::string m_strTableName;
  bool m_bNoHeader = false;
  std::string m_strDSN;
  bool m_bSystem = false;
  std::string m_strDescription;
  std::string m_strUniqueKey = "UniqueKey";
  bool m_bUniqueKey = true;
  CDBSys* m_pSystemRoot = nullptr;
  CDBSys* m_pUserRoot = nullptr;

  bool CheckFolderAgainst(CDBSys* userRoot, CDBSys* systemRoot, const std::string& folder, const std::string& dsn,
                          std::string& message);
};
