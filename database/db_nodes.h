#pragma once
// The nodes below a catalog root: CDBDs (an ODBC data source of the text driver), CDBTable (a
// table file of a data source, with its Schema.ini section) and CDBColumn (a column of a table),
// and CExValue (an extra value a column writes to its key).
#include <memory>
#include <string>
#include <vector>

#include "database/db_config.h"

// An extra value of a column: a number when its text reads "dword:<n>" (prefix ignoring case),
// else a string.
class CExValue {
 public:
  virtual ~CExValue() = default;
  virtual void SetValue(const std::string& value) { m_strValue = value; }
  virtual std::string GetValue() const { return m_strValue; }
  // The number after "dword:", read as strtol reads it (0 when there is none).
  virtual DWORD GetDwordValue() const;
  virtual void SetName(const std::string& name) { m_strName = name; }
  virtual std::string GetName() const { return m_strName; }
  virtual BOOL IsString() const;

 private:
  std::string m_strName;
  std::string m_strValue;
};
using CExValueArray = std::vector<std::unique_ptr<CExValue>>;

class CDBDs : public CDBConfig {
 public:
  BOOL SaveValues() override;
  BOOL LoadValues() override;
  CDBConfig* NewChild() override;
  // Registers the data source with the ODBC installer after writing its tables' Schema.ini
  // sections; a name ODBC refuses fails first (ERROR_INVALID_NAME), before anything changes.
  BOOL CreateExternal() override;
  // Removes the data source from the installer, then its tables' sections and files, then its
  // catalog key. A data source the installer no longer knows is still removed from the catalog.
  BOOL DeleteExternal() override;

  virtual std::string GetDescription() const { return m_strDescription; }
  virtual void SetDescription(const std::string& text) { m_strDescription = text; }
  virtual CDBConfig* GetLocalTable(int index) const;
  virtual int GetLocalTableCount() const;
  virtual std::string GetDriver() const { return m_strDriver; }
  virtual std::string GetPath() const { return m_strPath; }
  // Accepted only when the folder exists (else FALSE, path unchanged).
  virtual BOOL SetPath(const std::string& folder);

  // A data source name ODBC accepts; otherwise FALSE and the message to show (the name and the
  // character refused).
  static BOOL CheckName(const std::string& name, std::string& message);
  // The extensions the data source serves: "tab" and those of its tables (its children and the
  // sections of its folder's Schema.ini), separated by commas.
  std::string GetExtensions() const;
  // The attribute list of the add request ("DSN=", "DESCRIPTION=", "DEFAULTDIR=", "EXTENSIONS="),
  // its values in UTF-8 as odbc.ini holds them.
  std::string GetAddAttributes() const;

 private:
  std::string m_strPath;
  std::string m_strDriver;
  std::string m_strDescription;
};

class CDBColumn;

class CDBTable : public CDBConfig {
 public:
  ~CDBTable() override;
  BOOL SaveValues() override;
  BOOL LoadValues() override;
  BOOL LoadChildren() override;
  BOOL SaveAll() override;
  CDBConfig* NewChild() override;
  // Writes the table's Schema.ini section with its columns' lines, in one save of the file; the
  // table file must exist.
  BOOL CreateExternal() override;
  // Deletes the catalog key, the Schema.ini section and the table file.
  BOOL DeleteExternal() override;

  // Opens the column key that "Mapping" names for a key name; FALSE when there is none.
  virtual BOOL OpenColumnKey(const std::string& keyName, plat::reg::Key& column);
  virtual CDBColumn* FindOrCreateColumn(const std::string& name, BOOL bByKeyName);
  virtual CDBColumn* CreateColumn(const std::string& name, BOOL bByKeyName);
  virtual DWORD GetCount() const { return m_nCount; }
  virtual void SetCount(DWORD n) { m_nCount = n; }
  virtual BOOL HasUniqueKey() const { return (m_nFlags & 1) != 0; }
  virtual std::string GetUniqueKey() const { return m_strUniqueKey; }
  virtual void SetUniqueKey(const std::string& name) {
    m_strUniqueKey = name;
    m_nFlags |= 1;
  }
  virtual std::string GetSchemaPath() const;
  virtual BOOL IsInDataSourceFolder() const;
  virtual std::string GetFolder() const { return m_strFolder; }
  virtual void SetFolder(const std::string& folder) { m_strFolder = folder; }
  virtual std::string GetDescription() const { return m_strDescription; }
  virtual void SetDescription(const std::string& text) { m_strDescription = text; }
  virtual void SetCharacterSet(const std::string& text) { m_strCharacterSet = text; }
  virtual std::string GetCharacterSet() const { return m_strCharacterSet; }
  virtual DWORD GetMaxScanRow() const { return m_nMaxScanRow; }
  virtual void SetMaxScanRow(DWORD n) { m_nMaxScanRow = n; }
  virtual std::string GetColNameHeader() const { return m_strColNameHeader; }
  virtual void SetColNameHeader(const std::string& text) { m_strColNameHeader = text; }
  virtual void SetFormat(const std::string& text) { m_strFormat = text; }
  virtual std::string GetFormat() const { return m_strFormat; }
  virtual void CloseMappingKey() { m_mappingKey.Close(); }
  virtual BOOL OpenMappingKey();

  // Folder + separator (unless the folder ends with one) + name.
  std::string GetFolderChild(const std::string& name) const;
  // A table name that names a file in its folder: no separator, not "." or "..".
  static bool IsPlainFileName(const std::string& name);
  // The extension of a table name that the data source can serve (after its last ".", ASCII
  // letters and digits); "" when it has none such.
  static std::string ServedExtension(const std::string& name);
  // A plain file name with a served extension that is not Schema.ini.
  static bool IsServedName(const std::string& name);
  // The Schema.ini names of columns with these display names, in order: upper-cased, a name
  // taken before (ASCII case ignored, as the data source compares) followed by the first free
  // "_<n>", so the data source keeps every name as Schema.ini has it.
  static std::vector<std::string> SchemaColumnNames(const std::vector<std::string>& displayNames);

 private:
  std::string m_strFormat;
  std::string m_strCharacterSet;
  std::string m_strColNameHeader;
  DWORD m_nMaxScanRow = 0;
  std::string m_strDescription;
  std::string m_strUniqueKey;
  DWORD m_nFlags = 0;
  DWORD m_nCount = 0;
  std::string m_strFolder;
  plat::reg::Key m_mappingKey;
};

class CDBColumn : public CDBConfig {
 public:
  BOOL SaveValues() override;
  BOOL LoadValues() override;
  BOOL LoadChildren() override;
  CDBConfig* NewChild() override { return nullptr; }
  // The column's line in its table's Schema.ini section.
  BOOL CreateExternal() override;
  BOOL DeleteExternal() override { return TRUE; }

  // Extra values written with the column (not owned).
  virtual void SetExValues(const CExValueArray* pValues) { m_pExValues = pValues; }
  virtual DWORD GetDetailSequence() const { return m_nDetailSequence; }
  virtual void SetDetailSequence(DWORD n) { m_nDetailSequence = n; }
  virtual DWORD GetReportSequence() const { return m_nReportSequence; }
  virtual void SetReportSequence(DWORD n) { m_nReportSequence = n; }
  virtual DWORD GetIndexSequence() const { return m_nIndexSequence; }
  virtual void SetIndexSequence(DWORD n) { m_nIndexSequence = n; }
  virtual void SetCategoryIndex(DWORD n) { m_nCategoryIndex = n; }
  virtual DWORD GetCategoryIndex() const { return m_nCategoryIndex; }
  virtual void SetExFlag2(BOOL b) { SetExFlag(2, b); }
  virtual void SetExFlag1(BOOL b) { SetExFlag(1, b); }
  virtual void SetExFlag0(BOOL b) { SetExFlag(0, b); }
  virtual BOOL GetExFlag2() const { return (m_nExFlags >> 2) & 1; }
  virtual BOOL GetExFlag1() const { return (m_nExFlags >> 1) & 1; }
  virtual BOOL GetExFlag0() const { return m_nExFlags & 1; }
  virtual DWORD GetCount() const { return m_nCount; }
  virtual void SetCount(DWORD n) { m_nCount = n; }
  virtual std::string GetDisplayName() const { return m_strAlias.empty() ? m_strKeyName : m_strAlias; }
  virtual std::string GetKeyName() const { return m_strKeyName; }
  virtual void SetKeyName(const std::string& name) { m_strKeyName = name; }
  virtual void SetReportFlag(BOOL b) { m_nFlags = b ? (m_nFlags | 1) : (m_nFlags & ~1u); }
  virtual BOOL IsReport() const { return m_nFlags & 1; }
  virtual DWORD GetSize() const { return m_nSize; }
  virtual void SetSize(DWORD n) { m_nSize = n; }
  virtual std::string GetType() const { return m_strType; }
  virtual void SetType(const std::string& text) { m_strType = text; }
  virtual std::string GetAlias() const { return m_strAlias; }
  virtual void SetAlias(const std::string& text) { m_strAlias = text; }

  // The text of the column's Schema.ini line, under its own name or the one given.
  std::string GetSchemaLine() const;
  std::string GetSchemaLine(const std::string& schemaName) const;
  // A display name as Schema.ini writes it (upper-cased).
  static std::string SchemaName(const std::string& displayName);

 private:
  void SetExFlag(int bit, BOOL b) { m_nExFlags = b ? (m_nExFlags | (1u << bit)) : (m_nExFlags & ~(1u << bit)); }
  BOOL ReadColumnValues(const plat::reg::Key& key);

  std::string m_strKeyName;
  std::string m_strType;
  std::string m_strAlias;
  DWORD m_nSize = 0;
  DWORD m_nFlags = 0;
  DWORD m_nExFlags = 0;
  DWORD m_nCount = 0;
  DWORD m_nCategoryIndex = 0;
  DWORD m_nIndexSequence = 0;
  DWORD m_nReportSequence = 0;
  DWORD m_nDetailSequence = 0;
  const CExValueArray* m_pExValues = nullptr;
};
