/*
 * Handles a data source node: its path, driver and description values in its key, its tables as
 * children, and its registration with the ODBC installer. CheckName explains why a name is
 * refused, and GetExtensions with GetAddAttributes builds the installer's attribute text.
 * CreateExternal writes every table's schema line and then registers the source, putting the
 * schema files back if either step fails. DeleteExternal unregisters the source before removing
 * its tables and key.
 */
#include <cstdio>
#include <optional>

#include "database/db_nodes.h"
#include "database/schema_snapshot.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/ini_atomic_write.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "platform/odbc_installer.h"
#include "platform/path_text.h"
#include "platform/private_profile.h"
#include "resources/resource_ids.h"

BOOL CDBDs::LoadValues() {
  if (m_bValuesLoaded) return TRUE;
  if (!OpenKey()) return TRUE;  // no key yet: empty values
  // The reads stop at the first failure, which is returned without marking the values loaded.
  if (!ReadString("Path", m_strPath) || !ReadString("Driver", m_strDriver) ||
      !ReadString("Description", m_strDescription))
    return FALSE;
  m_bValuesLoaded = TRUE;
  return TRUE;
}

BOOL CDBDs::SaveValues() {
  if (!CreateKey()) return FALSE;
  return WriteString("Path", m_strPath) && WriteString("Driver", m_strDriver) &&
         WriteString("Description", m_strDescription);
}

CDBConfig* CDBDs::NewChild() { return new CDBTable(); }

CDBConfig* CDBDs::GetLocalTable(int index) const {
  for (int i = 0; i < GetChildCount(); ++i) {
    auto* table = static_cast<CDBTable*>(GetChild(i));
    // Only tables whose folder is the data source's path, case aside, are counted, and index
    // counts among those alone, so index 1 is the second such table.
    if (!plat::cp932::EqualsNoCase(table->GetFolder(), m_strPath)) continue;
    if (index-- == 0) return table;
  }
  return nullptr;
}

int CDBDs::GetLocalTableCount() const {
  int n = 0;
  for (int i = 0; i < GetChildCount(); ++i) {
    if (plat::cp932::EqualsNoCase(static_cast<CDBTable*>(GetChild(i))->GetFolder(), m_strPath)) ++n;
  }
  return n;
}

BOOL CDBDs::SetPath(const std::string& folder) {
  const DWORD attributes = plat::fs::GetFileAttributes(folder);
  // On either failure the old path stays; a path that is not a folder fails with
  // ERROR_PATH_NOT_FOUND.
  if (attributes == plat::fs::INVALID_FILE_ATTRIBUTES) return FALSE;
  if (!(attributes & plat::fs::FILE_ATTRIBUTE_DIRECTORY)) return plat::Fail(ERROR_PATH_NOT_FOUND);
  m_strPath = folder;
  return TRUE;
}

BOOL CDBDs::CheckName(const std::string& name, std::string& message) {
  if (plat::odbc::IsValidDataSourceName(name)) return TRUE;
  if (name.empty()) {
    message = plat::LoadString(IDS_NO_DSN);
    return FALSE;
  }
  std::string refused = plat::odbc::RefusedDataSourceChar(name);
  const std::optional<std::string> utf8 = plat::cp932::ToUtf8(name);
  // The length message is chosen only when no character is refused and the name converts to UTF-8.
  // Its second number is the limit divided by three, for characters that take three UTF-8 bytes
  // each, so 30 bytes give 10.
  if (refused.empty() && utf8 && utf8->size() > plat::odbc::kMaxDsnBytes) {
    message = plat::FormatMessage(plat::LoadString(IDS_DSN_TOO_LONG),
                                  {name, static_cast<std::int64_t>(plat::odbc::kMaxDsnBytes),
                                   static_cast<std::int64_t>(plat::odbc::kMaxDsnBytes / 3)});
    return FALSE;
  }
  // A control character is shown by its code, so a tab becomes U+0009.
  if (!refused.empty() && (static_cast<unsigned char>(refused[0]) < 0x20 || refused[0] == 0x7F)) {
    char code[8];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned char>(refused[0]));
    refused = code;
  }
  if (refused.empty()) refused = "?";  // no code page 932 text
  message = plat::FormatMessage(plat::LoadString(IDS_DSN_CHAR_REFUSED),
                                {name, refused, std::string(plat::odbc::kInvalidDsnChars)});
  return FALSE;
}

std::string CDBDs::GetExtensions() const {
  // The list always starts with tab. Each table's served extension and each section of the
  // folder's Schema.ini is added once, case aside, and the result is joined by commas; tables
  // serving csv, CSV and txt give tab,csv,txt.
  std::vector<std::string> extensions{"tab"};
  auto add = [&extensions](const std::string& table) {
    const std::string extension = CDBTable::ServedExtension(table);
    if (extension.empty() || plat::cp932::EqualsNoCase(table, "Schema.ini")) return;
    for (const std::string& e : extensions) {
      if (plat::cp932::EqualsNoCase(e, extension)) return;
    }
    extensions.push_back(extension);
  };
  for (int i = 0; i < GetChildCount(); ++i) add(GetChild(i)->GetName());
  if (!m_strPath.empty()) {
    plat::IniFile schema;
    const std::string path =
        m_strPath + (plat::path::EndsWithSeparator(m_strPath) ? "" : "/") + "Schema.ini";
    // A Schema.ini that cannot be loaded adds nothing.
    if (schema.Load(path)) {
      for (const std::string& section : schema.SectionNames()) add(section);
    }
  }
  std::string joined;
  for (const std::string& e : extensions) joined += (joined.empty() ? "" : ",") + e;
  return joined;
}

std::string CDBDs::GetAddAttributes() const {
  return plat::odbc::TextDataSourceAttributes(m_strName, m_strDescription, m_strPath, GetExtensions());
}

BOOL CDBDs::CreateExternal() {
  // A name ODBC refuses would leave Schema.ini sections and catalog keys of a data source that
  // can never exist.
  if (!plat::odbc::IsValidDataSourceName(m_strName)) return plat::Fail(ERROR_INVALID_NAME);
  m_strDriver = plat::odbc::kTextDriverName;
  CSchemaSnapshot before;
  // Each table's schema file is saved before any line is written, so a failure can put it back.
  for (int i = 0; i < GetChildCount(); ++i) before.Take(static_cast<CDBTable*>(GetChild(i))->GetSchemaPath());
  if (!CDBConfig::CreateExternal()) {
    before.Restore();
    return FALSE;
  }
  if (!plat::odbc::AddTextDataSource(IsSystem() != FALSE, m_strName, GetAddAttributes())) {
    plat::SetLastError(ERROR_CANNOT_MAKE);
    before.Restore();
    return FALSE;
  }
  return TRUE;
}

BOOL CDBDs::DeleteExternal() {
  if (!plat::odbc::RemoveTextDataSource(IsSystem() != FALSE, m_strName)) {
    // Only a data source the installer still holds stays in the catalog.
    if (plat::odbc::DataSourceExists(IsSystem(), m_strName)) return plat::Fail(ERROR_ACCESS_DENIED);
  }
  // The tables' outside parts go before the key; the first failure stops and leaves the key.
  for (int i = 0; i < GetChildCount(); ++i) {
    if (!GetChild(i)->DeleteExternal()) return FALSE;
  }
  return DeleteKey();
}
