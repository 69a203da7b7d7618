/*
 * Maps catalog columns between their registry key and their schema line. LoadValues reads a
 * column's values once, either through its table's key mapping when the column was made by key
 * name, or from its own key. SaveValues writes them back along with any extra values.
 * GetSchemaLine makes an upper-case schema name from the display name, and CreateExternal writes
 * that line into the table's schema file under the table's section.
 */
#include <cstdlib>

#include "database/db_nodes.h"
#include "database/db_registry.h"
#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/private_profile.h"

namespace {
// Upper case of code page 932 text: ASCII letters and the full-width Latin, Greek and Cyrillic
// small letters.
std::string UpperCp932(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  // Steps one whole character at a time, so the trail byte of a double-byte character is never
  // upper-cased as if it were ASCII.
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = plat::cp932::CharLen(s, i);
    if (len == 1) {
      out += plat::cp932::ToUpper(s.substr(i, 1));
    } else {
      const auto lead = static_cast<unsigned char>(s[i]);
      auto trail = static_cast<unsigned char>(s[i + 1]);
      // Each range moves to its upper forms by a fixed offset on the trail byte while the lead
      // byte is kept; for example, trail 0x81 becomes 0x60 and 0x9A becomes 0x79.
      if (lead == 0x82 && trail >= 0x81 && trail <= 0x9A) trail = static_cast<unsigned char>(trail - 0x21);
      else if (lead == 0x83 && trail >= 0xBF && trail <= 0xD6) trail = static_cast<unsigned char>(trail - 0x20);
      else if (lead == 0x84 && trail >= 0x70 && trail <= 0x91 && trail != 0x7F)
        trail = static_cast<unsigned char>(trail - (trail > 0x7F ? 0x31 : 0x30));
      out += static_cast<char>(lead);
      out += static_cast<char>(trail);
    }
    i += len;
  }
  return out;
}
}  // namespace

// ---- CExValue ----

BOOL CExValue::IsString() const {
  // Only a prefix before the first colon that reads dword, in any case, marks a number; a value
  // with no colon, or with another prefix, is text.
  const std::size_t colon = m_strValue.find(':');
  if (colon == std::string::npos) return TRUE;
  return plat::cp932::EqualsNoCase(m_strValue.substr(0, colon), "dword") ? FALSE : TRUE;
}

DWORD CExValue::GetDwordValue() const {
  const std::size_t colon = m_strValue.find(':');
  if (colon == std::string::npos) return 0;
  // Parses the decimal digits after the first colon, so "dword:42" gives 42; no colon gives 0.
  return static_cast<DWORD>(std::strtol(m_strValue.c_str() + colon + 1, nullptr, 10));
}

// ---- CDBColumn ----

BOOL CDBColumn::ReadColumnValues(const plat::reg::Key& key) {
  return ReadRegString(&key, "Type", m_strType) && ReadRegString(&key, "Alias", m_strAlias) &&
         ReadRegDword(&key, "Size", m_nSize) && ReadRegDword(&key, "Flags", m_nFlags) &&
         ReadRegDword(&key, "Count", m_nCount) && ReadRegDword(&key, "ExFlags", m_nExFlags) &&
         ReadRegDword(&key, "CategoryIndex", m_nCategoryIndex) &&
         ReadRegDword(&key, "IndexSequence", m_nIndexSequence) &&
         ReadRegDword(&key, "ReportSequence", m_nReportSequence) &&
         ReadRegDword(&key, "DetailSequence", m_nDetailSequence);
}

BOOL CDBColumn::LoadValues() {
  if (m_bValuesLoaded) return TRUE;
  if (!m_strKeyName.empty()) {
    // A column made by key name finds its key through the table's mapping.
    auto* table = dynamic_cast<CDBTable*>(GetParent());
    plat::reg::Key key;
    // A column whose key cannot be found reports success without marking its values loaded, so a
    // later call tries again.
    if (!table || !table->OpenColumnKey(m_strKeyName, key)) return TRUE;
    if (!ReadColumnValues(key)) return FALSE;
  } else {
    if (!OpenKey()) return TRUE;
    // The key's default value holds the column's key name, which SaveValues writes back there.
    if (!ReadString("", m_strKeyName) || !ReadColumnValues(RegKey())) return FALSE;
  }
  m_bValuesLoaded = TRUE;
  return TRUE;
}

BOOL CDBColumn::LoadChildren() { return LoadValues(); }

BOOL CDBColumn::SaveValues() {
  if (!CreateKey()) return FALSE;
  const bool ok = WriteString("", m_strKeyName) && WriteString("Type", m_strType) &&
                  WriteString("Alias", m_strAlias) && WriteDword("Size", m_nSize) && WriteDword("Flags", m_nFlags) &&
                  WriteDword("ExFlags", m_nExFlags) && WriteDword("Count", m_nCount) &&
                  WriteDword("CategoryIndex", m_nCategoryIndex) && WriteDword("IndexSequence", m_nIndexSequence) &&
                  WriteDword("ReportSequence", m_nReportSequence) && WriteDword("DetailSequence", m_nDetailSequence);
  if (!ok) return FALSE;
  if (!m_pExValues) return TRUE;
  // Extra values are written after the fixed ones, each as a number or as text according to its
  // prefix; a failure stops the loop and keeps the earlier writes.
  for (const auto& value : *m_pExValues) {
    const BOOL written = value->IsString() ? WriteString(value->GetName(), value->GetValue())
                                           : WriteDword(value->GetName(), value->GetDwordValue());
    if (!written) return FALSE;
  }
  return TRUE;
}

std::string CDBColumn::SchemaName(const std::string& displayName) { return UpperCp932(displayName); }

std::string CDBColumn::GetSchemaLine() const { return GetSchemaLine(SchemaName(GetDisplayName())); }

std::string CDBColumn::GetSchemaLine(const std::string& schemaName) const {
  std::string name = schemaName;
  // Names holding a blank or tab are quoted, and a size of 0 is written as width 1; so display
  // name "part no" with size 0 gives "PART NO" in quotes, the type, then Width 1.
  if (name.find_first_of(" \t") != std::string::npos) name = "\"" + name + "\"";
  return name + " " + m_strType + " Width " + std::to_string(m_nSize ? m_nSize : 1);
}

BOOL CDBColumn::CreateExternal() {
  auto* table = dynamic_cast<CDBTable*>(GetParent());
  // Without a table there is no section or schema file to write to.
  if (!table) return plat::Fail(ERROR_INVALID_PARAMETER);
  return plat::WritePrivateProfileString(table->GetName(), m_strName.c_str(), GetSchemaLine().c_str(),
                                         table->GetSchemaPath())
             ? TRUE
             : FALSE;
}
