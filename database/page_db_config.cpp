/*
 * Keeps the creation settings of the database profile page, reads and writes them in section "DB"
 * of a profile file, and checks them against the user and system data sources of the catalog. The
 * two roots come from SetRoots. ReloadRoots reads them again on each activation and before the
 * folder check. CheckCreateSettings runs the field checks in order and reports the control to
 * focus. Folders are compared through CanonicalFolder, so two spellings of one folder count as the
 * same.
 */
#include "database/page_db_config.h"

#include <algorithm>
#include <filesystem>

#include "database/db_config.h"
#include "database/db_nodes.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/message_format.h"
#include "platform/path_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

namespace {
constexpr const char* kSection = "DB";
constexpr int kTabIcon = 4;

// A folder as the file system resolves it: a local folder absolute, with ".", "..", repeated and
// trailing separators and links resolved as far as the folder exists (names compared as they
// are spelled); a share folder with '\' separators, "." and ".." resolved and its names
// upper-cased (a share compares names ignoring case).
std::string CanonicalFolder(const std::string& folder) {
  if (plat::fs::IsSharePath(folder)) {
    std::vector<std::string> parts;
    for (std::string& part : plat::path::SplitComponents(folder)) {
      if (part == ".") continue;
      if (part == "..") {
        if (parts.size() > 2) parts.pop_back();  // never above the share
        continue;
      }
      // Names are upper-cased by the code page 932 rules. Components srv, share, docs, .. end as
      // SRV and SHARE, giving \\SRV\SHARE.
      parts.push_back(plat::cp932::ToUpper(part));
    }
    std::string out;
    for (const std::string& part : parts) out += "\\" + part;
    return "\\" + out;
  }
  std::string os;
  if (!plat::fs::ToOsPath(folder, os)) return folder;  // no local name: only the same text matches
  std::error_code error;
  // A relative folder is taken against the current working directory; if that fails, the OS form
  // is compared as it is.
  const std::filesystem::path absolute = std::filesystem::absolute(os, error);
  if (error) return os;
  // weakly_canonical resolves links and dots for the part of the path that exists and normalises
  // the rest lexically.
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  if (error) resolved = absolute;  // what cannot be looked up is compared as written
  // Trailing '/' separators are stripped below, keeping a lone root '/'.
  std::string text = resolved.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Writes the value, or removes the key when it is not to be written.
bool SetOrDelete(plat::IniFile& ini, const char* key, bool write, const std::string& value) {
  if (write) return ini.Set(kSection, key, value);
  // A failed delete is not reported; only a failed write stops WriteProfile.
  ini.DeleteKey(kSection, key);
  return true;
}
}  // namespace

CPageDBConfig::CPageDBConfig(const CProfileContext& context) : CSettingsPage(context, IDD, IDS_CONFIG_PAGE, kTabIcon) {}

bool CPageDBConfig::OnSetActive() {
  // The roots are read again before the base decides on activation, so the window fills from the
  // current catalog.
  ReloadRoots();
  return CSettingsPage::OnSetActive();
}

void CPageDBConfig::Reset() {
  m_bCreate = false;
  m_bNoHeader = false;
  m_bSystem = false;
  m_strDSN.clear();
  m_strDescription.clear();
  m_bUniqueKey = true;
  m_strUniqueKey = "UniqueKey";
}

void CPageDBConfig::SetRoots(CDBSys* systemRoot, CDBSys* userRoot) {
  m_pSystemRoot = systemRoot;
  m_pUserRoot = userRoot;
}

bool CPageDBConfig::TableExists(const std::string& dsn, const std::string& table) {
  // Either root may be null and is then skipped; a data source of that name without the table does
  // not end the search.
  for (CDBSys* root : {m_pSystemRoot, m_pUserRoot}) {
    if (!root) continue;
    root->LoadChildren();
    for (int i = 0; i < root->GetChildCount(); ++i) {
      CDBConfig* ds = root->GetChild(i);
      if (!plat::cp932::EqualsNoCase(ds->GetName(), dsn)) continue;
      ds->LoadChildren();
      if (ds->HasChildNamed(table, nullptr)) return true;
    }
  }
  return false;
}

bool CPageDBConfig::FindDataSourceUsingDir(CDBSys* root, const std::string& folder, const std::string& name,
                                           std::string& other) {
  other.clear();
  // Uses the root's children as already loaded; the callers load them first.
  if (!root) return false;
  for (int i = 0; i < root->GetChildCount(); ++i) {
    auto* ds = static_cast<CDBDs*>(root->GetChild(i));
    // The data source being edited is skipped, so keeping its own folder is no clash.
    if (plat::cp932::EqualsNoCase(ds->GetName(), name)) continue;
    // A data source with no path never matches.
    if (!ds->GetPath().empty() && SameFolder(ds->GetPath(), folder)) {
      other = ds->GetName();
      return true;
    }
  }
  return false;
}

bool CPageDBConfig::SameFolder(const std::string& a, const std::string& b) {
  return CanonicalFolder(a) == CanonicalFolder(b);
}

bool CPageDBConfig::WriteProfile(plat::IniFile& ini) const {
  // The && chain stops at the first failed write and leaves the later keys as they were.
  return SetOrDelete(ini, "OutputDir", m_bCreate, m_strOutputDir) &&
         SetOrDelete(ini, "OutputFile", m_bCreate, m_strTableName) &&
         SetOrDelete(ini, "NoHeader", m_bNoHeader, "1") && SetOrDelete(ini, "DSN", m_bCreate, m_strDSN) &&
         SetOrDelete(ini, "System", m_bCreate, m_bSystem ? "1" : "0") &&
         SetOrDelete(ini, "DSDescription", m_bCreate, m_strDescription);
}

bool CPageDBConfig::ReadProfile(const plat::IniFile& ini) {
  m_strOutputDir = ini.GetString(kSection, "OutputDir");
  m_strTableName = ini.GetString(kSection, "OutputFile");
  m_bNoHeader = ini.GetInt(kSection, "NoHeader", 0) != 0;
  m_strDescription = ini.GetString(kSection, "DSDescription");
  m_strDSN = ini.GetString(kSection, "DSN");
  m_bSystem = ini.GetInt(kSection, "System", 0) != 0;
  m_bCreate = !m_strOutputDir.empty();
  return true;
}

void CPageDBConfig::ReloadRoots() {
  for (CDBSys* root : {m_pUserRoot, m_pSystemRoot}) {
    if (!root) continue;
    // Children are dropped before loading, so data sources gone from the registry disappear; each
    // one's tables are loaded too.
    root->RemoveAllChildren();
    root->LoadChildren();
    for (int i = 0; i < root->GetChildCount(); ++i) root->GetChild(i)->LoadChildren();
  }
}

bool CPageDBConfig::CheckTableName(const std::string& table, std::string& message) {
  // A name that is not a plain file name is refused first; a plain name that IsServedName rejects
  // gets the not-served message.
  if (!CDBTable::IsPlainFileName(table)) {
    message = plat::FormatMessage(plat::LoadString(IDS_TABLE_NAME_REFUSED), {table});
    return false;
  }
  if (CDBTable::IsServedName(table)) return true;
  message = plat::FormatMessage(plat::LoadString(IDS_TABLE_NOT_SERVED), {table});
  return false;
}

bool CPageDBConfig::CheckFolderNotUsed(const std::string& folder, const std::string& dsn, std::string& message) {
  ReloadRoots();
  return CheckFolderAgainst(m_pUserRoot, m_pSystemRoot, folder, dsn, message);
}

bool CPageDBConfig::CheckFolderNotUsedInCatalog(const std::string& folder, const std::string& dsn,
                                                std::string& message) {
  CDBSys userRoot, systemRoot;
  userRoot.SetSystem(FALSE);
  systemRoot.SetSystem(TRUE);
  // Only the data sources are loaded, not their tables, which the folder check does not need.
  userRoot.LoadChildren();
  systemRoot.LoadChildren();
  return CheckFolderAgainst(&userRoot, &systemRoot, folder, dsn, message);
}

bool CPageDBConfig::CheckFolderAgainst(CDBSys* userRoot, CDBSys* systemRoot, const std::string& folder,
                                       const std::string& dsn, std::string& message) {
  std::string other;
  // The user root is checked first, so a folder used in both roots reports the user data source.
  if (FindDataSourceUsingDir(userRoot, folder, dsn, other)) {
    message = plat::FormatMessage(plat::LoadString(IDS_FOLDER_USED_USER), {other});
    return false;
  }
  if (FindDataSourceUsingDir(systemRoot, folder, dsn, other)) {
    message = plat::FormatMessage(plat::LoadString(IDS_FOLDER_USED_SYSTEM), {other});
    return false;
  }
  return true;
}

bool CPageDBConfig::CheckCreateSettings(const std::string& folder, const std::string& table, const std::string& dsn,
                                        std::string& message, int& control) {
  // control is set before each check, so on failure it names the field at fault: an empty folder
  // gives IDC_DS_FOLDER, and an empty or refused table name gives IDC_DS_TABLE.
  control = IDC_DS_FOLDER;
  if (folder.empty()) {
    message = plat::LoadString(IDS_NO_DATA_SOURCE_FOLDER);
    return false;
  }
  control = IDC_DS_TABLE;
  if (table.empty()) {
    message = plat::LoadString(IDS_NO_TABLE);
    return false;
  }
  if (!CheckTableName(table, message)) return false;
  control = IDC_DSN;
  if (dsn.empty()) {
    message = plat::LoadString(IDS_NO_DSN);
    return false;
  }
  if (!CDBDs::CheckName(dsn, message)) return false;
  // The folder comes last because the clash test needs the checked name, whose data source it
  // skips.
  control = IDC_DS_FOLDER;
  return CheckFolderNotUsed(folder, dsn, message);
}

std::vector<std::string> CPageDBConfig::TablesOffered(const std::string& dsn, bool system) {
  std::vector<std::string> tables;
  // Uses the roots' children as they are loaded, without reading them again.
  CDBSys* root = system ? m_pSystemRoot : m_pUserRoot;
  if (root && !dsn.empty()) {
    for (int i = 0; i < root->GetChildCount(); ++i) {
      CDBConfig* ds = root->GetChild(i);
      if (!plat::cp932::EqualsNoCase(ds->GetName(), dsn)) continue;
      for (int t = 0; t < ds->GetChildCount(); ++t) tables.push_back(ds->GetChild(t)->GetName());
      break;
    }
  }
  const std::string offered = plat::LoadString(IDS_OFFERED_TABLE);
  // The offered table from the string table is appended when it is missing, so the list is never
  // empty; an empty or unknown name yields only that entry.
  if (std::find(tables.begin(), tables.end(), offered) == tables.end()) tables.push_back(offered);
  return tables;
}
