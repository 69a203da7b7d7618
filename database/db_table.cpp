/*
 * Keeps a table's settings as values of its registry key and its columns as child nodes stored
 * under subkeys Col1, Col2, ..., with a "Mapping" subkey whose values map each column's key name
 * to its subkey. LoadValues and LoadChildren read once, guarded by flags. SaveAll rewrites the
 * settings, deletes the old column subkeys and the mapping, then renumbers and saves every column.
 * Beside the registry, CreateExternal writes the table's section of Schema.ini in its folder, and
 * DeleteExternal removes that section, an emptied Schema.ini and the data file.
 */
#include <unordered_set>
#include <vector>

#include "database/db_nodes.h"
#include "database/db_registry.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/path_text.h"
#include "platform/private_profile.h"

namespace {
constexpr const char* kMapping = "Mapping";

std::string ColumnKeyName(int number) { return "Col" + std::to_string(number); }
}  // namespace

CDBTable::~CDBTable() { CloseMappingKey(); }

BOOL CDBTable::LoadValues() {
  if (m_bValuesLoaded) return TRUE;
  if (!OpenKey()) return TRUE;  // no key yet: empty values
  // Any failing read returns FALSE with m_bValuesLoaded still unset, so a later call reads every
  // value again.
  if (!ReadString("Format", m_strFormat) || !ReadString("CharacterSet", m_strCharacterSet) ||
      !ReadString("ColNameHeader", m_strColNameHeader) || !ReadDword("MaxScanRow", m_nMaxScanRow) ||
      !ReadString("Description", m_strDescription) || !ReadString("UniqueKey", m_strUniqueKey) ||
      !ReadDword("Flags", m_nFlags) || !ReadDword("Count", m_nCount) || !ReadString("Folder", m_strFolder))
    return FALSE;
  m_bValuesLoaded = TRUE;
  return TRUE;
}

BOOL CDBTable::SaveValues() {
  // Saving creates the key when it is missing, whereas LoadValues treats a missing key as empty
  // values.
  if (!CreateKey()) return FALSE;
  return WriteString("Format", m_strFormat) && WriteString("CharacterSet", m_strCharacterSet) &&
         WriteString("ColNameHeader", m_strColNameHeader) && WriteDword("MaxScanRow", m_nMaxScanRow) &&
         WriteString("Description", m_strDescription) && WriteString("UniqueKey", m_strUniqueKey) &&
         WriteDword("Flags", m_nFlags) && WriteDword("Count", m_nCount) && WriteString("Folder", m_strFolder);
}

BOOL CDBTable::LoadChildren() {
  if (m_bChildrenLoaded) return TRUE;
  if (!LoadValues()) return FALSE;
  // Probing stops at the first missing number: with Col1 and Col3 present but no Col2, only Col1
  // is loaded.
  for (int n = 1; KeyExists(ColumnKeyName(n)); ++n) FindOrCreateColumn(ColumnKeyName(n), FALSE);
  m_bChildrenLoaded = TRUE;
  return TRUE;
}

CDBConfig* CDBTable::NewChild() { return new CDBColumn(); }

BOOL CDBTable::SaveAll() {
  if (!SaveValues()) return FALSE;
  // The registry holds the columns as Col1..ColN in list order, whatever they were called.
  const int existing = static_cast<int>(RegKey().SubKeyNames().size());
  // The count covers subkeys of every name, Mapping included: with Col1, Col2 and Mapping it is 3,
  // and deleting the absent Col3 still gives TRUE.
  for (int n = 1; n <= existing; ++n) {
    if (!DeleteRegKeyTree(&RegKey(), ColumnKeyName(n))) return FALSE;
  }
  // The open mapping key is closed before its tree is deleted and recreated empty.
  CloseMappingKey();
  if (!DeleteRegKeyTree(&RegKey(), kMapping)) return FALSE;
  const LONG rc = OpenRegKeyFullAccess(m_mappingKey, GetRoot(), GetKeyPath() + "\\" + kMapping, true);
  if (rc != ERROR_SUCCESS) return plat::Fail(static_cast<DWORD>(rc));
  for (int i = 0; i < GetChildCount(); ++i) {
    auto* column = static_cast<CDBColumn*>(GetChild(i));
    // Each column takes its 1-based place as its name before saving, so the second child saves as
    // Col2, and the mapping value named by its key name then holds "Col2".
    column->SetName(ColumnKeyName(i + 1));
    if (!column->SaveAll()) return FALSE;
    if (!WriteRegString(&m_mappingKey, column->GetKeyName(), column->GetName())) return FALSE;
  }
  return TRUE;
}

BOOL CDBTable::OpenMappingKey() {
  // Once opened, the key stays open until CloseMappingKey, which the destructor and SaveAll call.
  if (m_mappingKey.IsOpen()) return TRUE;
  // Reading never writes: a table without "Mapping" simply has no mapped columns yet.
  const LONG rc = OpenRegKeyFullAccess(m_mappingKey, GetRoot(), GetKeyPath() + "\\" + kMapping, false);
  if (rc == ERROR_SUCCESS) return TRUE;
  return plat::Fail(static_cast<DWORD>(rc));
}

BOOL CDBTable::OpenColumnKey(const std::string& keyName, plat::reg::Key& column) {
  // Closed first, so every failure below leaves column closed.
  column.Close();
  if (!OpenMappingKey()) return FALSE;
  std::string columnKey;
  if (!ReadRegString(&m_mappingKey, keyName, columnKey)) return FALSE;
  // A missing mapping value reads as empty text with TRUE, so it becomes ERROR_FILE_NOT_FOUND
  // here.
  if (columnKey.empty()) return plat::Fail(ERROR_FILE_NOT_FOUND);
  const LONG rc = OpenRegKeyFullAccess(column, GetRoot(), GetKeyPath() + "\\" + columnKey, false);
  if (rc == ERROR_SUCCESS) return TRUE;
  return plat::Fail(static_cast<DWORD>(rc));
}

CDBColumn* CDBTable::FindOrCreateColumn(const std::string& name, BOOL bByKeyName) {
  for (int i = 0; i < GetChildCount(); ++i) {
    auto* column = static_cast<CDBColumn*>(GetChild(i));
    const std::string own = bByKeyName ? column->GetKeyName() : column->GetName();
    // The first child whose key name or name (chosen by bByKeyName) matches, ignoring case, is
    // returned; otherwise a new column is appended.
    if (plat::cp932::EqualsNoCase(own, name)) return column;
  }
  CDBColumn* column = CreateColumn(name, bByKeyName);
  AddChild(column);
  return column;
}

CDBColumn* CDBTable::CreateColumn(const std::string& name, BOOL bByKeyName) {
  auto* column = new CDBColumn();
  if (bByKeyName) {
    // Named Col<count+1>, which is the place AddChild gives it in FindOrCreateColumn.
    column->SetName(ColumnKeyName(GetChildCount() + 1));
    column->SetKeyName(name);
  } else {
    column->SetName(name);
  }
  column->SetParent(this);
  column->SetSystem(IsSystem());
  column->LoadValues();
  return column;
}

std::string CDBTable::GetFolderChild(const std::string& name) const {
  // An empty folder gives the bare name; "C:\data\" gives "C:\data\Schema.ini" and "C:\data" gives
  // "C:\data/Schema.ini".
  if (m_strFolder.empty() || plat::path::EndsWithSeparator(m_strFolder)) return m_strFolder + name;
  return m_strFolder + "/" + name;
}

std::string CDBTable::GetSchemaPath() const { return GetFolderChild("Schema.ini"); }

BOOL CDBTable::IsInDataSourceFolder() const {
  auto* ds = dynamic_cast<const CDBDs*>(GetParent());
  // TRUE only when the parent is a CDBDs and the folder equals its path, ignoring case.
  return ds && plat::cp932::EqualsNoCase(m_strFolder, ds->GetPath());
}

bool CDBTable::IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The loop steps by code page 932 character length, so a trail byte that equals a separator is
  // not read as one; only single-byte characters are checked for separators and controls below
  // 0x20.
  for (std::size_t i = 0; i < name.size(); i += plat::cp932::CharLen(name, i)) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (plat::cp932::CharLen(name, i) == 1 && (plat::path::IsSeparator(name[i]) || c < 0x20)) return false;
  }
  return true;
}

std::string CDBTable::ServedExtension(const std::string& name) {
  const std::size_t dot = plat::cp932::ReverseFind(name, '.');
  // A name that is only an extension (".tab") names a hidden file, no table.
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "";
  // "data.csv" gives "csv"; "data." and "a.t-b" give "".
  const std::string extension = name.substr(dot + 1);
  for (const char c : extension) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return "";
  }
  return extension;
}

bool CDBTable::IsServedName(const std::string& name) {
  // "Schema.ini" is excluded in any letter case.
  return IsPlainFileName(name) && !ServedExtension(name).empty() && !plat::cp932::EqualsNoCase(name, "Schema.ini");
}

BOOL CDBTable::CreateExternal() {
  if (!IsPlainFileName(m_strName)) return plat::Fail(ERROR_INVALID_NAME);
  if (m_strFolder.empty()) return plat::Fail(ERROR_FILE_NOT_FOUND);
  const DWORD attributes = plat::fs::GetFileAttributes(GetFolderChild(m_strName));
  if (attributes == plat::fs::INVALID_FILE_ATTRIBUTES || (attributes & plat::fs::FILE_ATTRIBUTE_DIRECTORY))
    return plat::Fail(ERROR_FILE_NOT_FOUND);

  // The section is written whole (its settings, then a line per column) in one save of the file.
  const std::string schema = GetSchemaPath();
  plat::IniFile ini;
  // An existing file that cannot be read is never replaced by one holding only this section.
  if (!ini.Load(schema) && plat::GetLastError() != ERROR_FILE_NOT_FOUND) return FALSE;
  // The old section is removed so that no key from an earlier save survives.
  ini.DeleteSection(m_strName);
  const std::pair<const char*, std::string> keys[] = {
      {"Format", m_strFormat},
      {"ColNameHeader", m_strColNameHeader},
      {"CharacterSet", m_strCharacterSet},
      {"MaxScanRows", m_nMaxScanRow ? std::to_string(m_nMaxScanRow) : std::string()},
  };
  for (const auto& [key, value] : keys) {
    if (!value.empty() && !ini.Set(m_strName, key, value)) return plat::Fail(ERROR_INVALID_PARAMETER);
  }
  std::vector<std::string> names;
  for (int i = 0; i < GetChildCount(); ++i) names.push_back(static_cast<const CDBColumn*>(GetChild(i))->GetDisplayName());
  names = SchemaColumnNames(names);
  for (int i = 0; i < GetChildCount(); ++i) {
    const auto* column = static_cast<const CDBColumn*>(GetChild(i));
    // Each column's key is its registry name (Col1, ...), and its line is built from the unique
    // schema name at the same index.
    if (!ini.Set(m_strName, column->GetName(), column->GetSchemaLine(names[static_cast<std::size_t>(i)])))
      return plat::Fail(ERROR_INVALID_PARAMETER);
  }
  return ini.Save(schema) ? TRUE : FALSE;
}

std::vector<std::string> CDBTable::SchemaColumnNames(const std::vector<std::string>& displayNames) {
  std::vector<std::string> names;
  std::unordered_set<std::string> taken;
  for (const std::string& display : displayNames) {
    std::string name = CDBColumn::SchemaName(display);
    // Display names "Price", "price", "Price" give "Price", "price_2" and "Price_3": the third
    // finds "price" and then "price_2" taken before "Price_3" is free.
    for (int n = 2; !taken.insert(plat::cp932::ToLower(name)).second; ++n)
      name = CDBColumn::SchemaName(display) + "_" + std::to_string(n);
    names.push_back(std::move(name));
  }
  return names;
}

BOOL CDBTable::DeleteExternal() {
  // The base deletion comes first, and its failure stops the method before any file is touched.
  if (!CDBConfig::DeleteExternal()) return FALSE;
  // A null key and value remove the table's whole section.
  if (!plat::WritePrivateProfileString(m_strName, nullptr, nullptr, GetSchemaPath())) return FALSE;
  // The last section gone, no empty Schema.ini stays behind.
  plat::fs::FindData schema;
  if (plat::fs::GetFileInfo(GetSchemaPath(), schema) && schema.size == 0 &&
      !(schema.attributes & plat::fs::FILE_ATTRIBUTE_DIRECTORY) && !plat::fs::DeleteFile(GetSchemaPath()))
    return FALSE;
  // A name that could leave the folder never names a file to delete.
  if (!IsPlainFileName(m_strName)) return TRUE;
  const std::string file = GetFolderChild(m_strName);
  const DWORD attributes = plat::fs::GetFileAttributes(file);
  // A missing file or a directory counts as already deleted.
  if (attributes == plat::fs::INVALID_FILE_ATTRIBUTES || (attributes & plat::fs::FILE_ATTRIBUTE_DIRECTORY)) return TRUE;
  return plat::fs::DeleteFile(file);
}
