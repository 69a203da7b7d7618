#pragma once
// The input page of the database profile ("入力データファイル", dialog 1076): the input folder,
// the input file name and the catalog type (with the section of type 1), kept and read from and
// written to section "DB" of the profile file. Its window is CPageDBInputWindow (db_page_window).
#include <string>

#include "platform/private_profile.h"
#include "profiles/settings_page.h"
#include "resources/resource_ids.h"

class CPageDBInput : public CSettingsPage {
 public:
  enum : unsigned { IDD = IDD_DB_INPUT_PAGE };

  explicit CPageDBInput(const CProfileContext& context);

  // Folder, file name and section empty, type 0.
  virtual void Reset();
  // A disabled page refuses to become active, so a wizard skips it.
  virtual void SetDisabled(bool disabled) { SetHidden(disabled); }
  virtual int GetCatalogType() const { return m_nCatalogType; }
  virtual void SetCatalogType(int type) { m_nCatalogType = type; }
  virtual bool IsAllSections() const { return m_nCatalogType == 2; }
  virtual std::string GetInputFile() const { return m_strInputFile; }
  virtual void SetInputFile(const std::string& name) { m_strInputFile = name; }
  virtual std::string GetInputDir() const { return m_strInputDir; }
  virtual void SetInputDir(const std::string& folder) { m_strInputDir = folder; }
  virtual bool IsNamedSection() const { return m_nCatalogType == 1; }
  virtual bool IsCatalogProfileFormat() const { return m_nCatalogType == 0; }
  virtual std::string GetCatalogSection() const { return m_strSection; }
  virtual void SetCatalogSection(const std::string& section) { m_strSection = section; }
  // "InputDir", "InputFile", "CatalogSection" (type 1 only, removed otherwise), "CatalogType".
  virtual bool WriteProfile(plat::IniFile& ini) const;
  // Never fails.
  virtual bool ReadProfile(const plat::IniFile& ini);

  // The checks of the page: folder, file name, the section of type 1. False with the message
  // and the control to focus.
  static bool CheckInput(const std::string& folder, const std::string& file, int type, const std::string& section,
                         std::string& message, int& control);

  // The window moves the controls' values (checked by CheckInput) itself.
  bool DoDataExchange(bool) override { return true; }

 private:
  std::string m_strInputDir;
  std::string m_strInputFile;
  int m_nCatalogType = 0;
  std::string m_strSection;
};
