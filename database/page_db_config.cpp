#include "database/page_db_config.h"

#include "database/db_config.h"
#include "database/db_nodes.h"
#include "platform/cp932.h"
#include "platform/string_table.h"

namespace {
constexpr UINT IDS_CONFIG_PAGE = 178;
constexpr const char* kSection = "DB";

// Writes the value, or removes the key when it is not to be written.
bool SetOrDelete(plat::IniFile& ini, const char* key, bool write, const std::string& value) {
  if (write) return ini.Set(kSection, key, value);
  ini.DeleteKey(kSection, key);
  return true;
}
}  // namespace

CPageDBConfig::CPageDBConfig() : plat::gui::PropertyPage(IDD) { SetTitle(plat::LoadString(IDS_CONFIG_PAGE)); }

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
  if (!root) return false;
  for (int i = 0; i < root->GetChildCount(); ++i) {
    auto* ds = static_cast<CDBDs*>(root->GetChild(i));
    if (plat::cp932::EqualsNoCase(ds->GetName(), name)) continue;
    if (plat::cp932::EqualsNoCase(ds->GetPath(), folder)) {
      other = ds->GetName();
      return true;
    }
  }
  return false;
}

bool CPageDBConfig::WriteProfile(plat::IniFile& ini) const {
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
