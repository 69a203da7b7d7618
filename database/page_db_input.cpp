/*
 * Keeps the input page's folder, file name, catalog section and catalog type, and moves them to
 * and from section "DB" of an INI file. CheckInput tests a candidate set of values before the
 * window stores them in the page.
 */
#include "database/page_db_input.h"

#include "platform/string_table.h"
#include "platform/win_types.h"
#include "resources/resource_ids.h"

namespace {
constexpr const char* kSection = "DB";
constexpr int kTabIcon = 27;
}  // namespace

CPageDBInput::CPageDBInput(const CProfileContext& context) : CSettingsPage(context, IDD, IDS_INPUT_PAGE, kTabIcon) {}

void CPageDBInput::Reset() {
  m_strInputDir.clear();
  m_strInputFile.clear();
  m_strSection.clear();
  m_nCatalogType = 0;
}

bool CPageDBInput::WriteProfile(plat::IniFile& ini) const {
  if (!ini.Set(kSection, "InputDir", m_strInputDir) || !ini.Set(kSection, "InputFile", m_strInputFile)) return false;
  // The section is written only for type 1. For every other type the key is removed, so the file
  // never holds a section beside a different type.
  if (m_nCatalogType == 1) {
    if (!ini.Set(kSection, "CatalogSection", m_strSection)) return false;
  } else {
    ini.DeleteKey(kSection, "CatalogSection");
  }
  return ini.Set(kSection, "CatalogType", std::to_string(m_nCatalogType));
}

bool CPageDBInput::ReadProfile(const plat::IniFile& ini) {
  m_strInputDir = ini.GetString(kSection, "InputDir");
  m_strInputFile = ini.GetString(kSection, "InputFile");
  m_nCatalogType = ini.GetInt(kSection, "CatalogType", 0);
  m_strSection = ini.GetString(kSection, "CatalogSection");
  return true;
}

bool CPageDBInput::CheckInput(const std::string& folder, const std::string& file, int type,
                              const std::string& section, std::string& message, int& control) {
  const struct {
    bool missing;
    UINT text;
    int control;
  } checks[] = {{folder.empty(), IDS_NO_INPUT_FOLDER, IDC_INPUT_FOLDER},
                {file.empty(), IDS_NO_FILE, IDC_FILE},
                {type == 1 && section.empty(), IDS_NO_SECTION, IDC_SECTION}};
  // Checks run in table order and only the first failure is reported. With folder and file both
  // empty, the result is IDS_NO_INPUT_FOLDER on IDC_INPUT_FOLDER. Type 2 needs no section.
  for (const auto& c : checks) {
    if (!c.missing) continue;
    message = plat::LoadString(c.text);
    control = c.control;
    return false;
  }
  return true;
}
