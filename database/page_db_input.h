#pragma once
// The input page of the database profile ("入力データファイル", dialog 1076): the input folder,
// the input file name and the catalog type (with the section of type 1), kept and read from and
// written to section "DB" of the profile file. Its window comes with the database profile pages.
#include <string>

#include "platform/gui/property_page.h"
#include "platform/private_profile.h"
#include "resources/resource_ids.h"

class CPageDBInput : public plat::gui::PropertyPage {
 public:
  enum : unsigned { IDD = IDD_DB_INPUT_PAGE };

  CPageDBInput();

  // Folder, file name and section empty, type 0.
  virtual void Reset();
  virtual void SetDisabled(bool disabled) { m_bDisabled = disabled; }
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

  bool OnSetActive() override { return m_bDisabled ? false : plat::gui::PropertyPage::OnSetActive(); }
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool saveAndValidate) override;
  void OnCatalogProfileFormat();
  void OnIniFileFormat();
  void OnAllSections();
  void OnBrowseInputDir();

 private:
  std::string m_strInputDir;
  std::string m_strInputFile;
  int m_nCatalogType = 0;
  std::string m_strSection;
  bool m_bDisabled = false;
};
