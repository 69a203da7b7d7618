#pragma once
// The window halves of the database profile's settings pages: property pages that a sheet shows
// for the models (CPageDBInput, CPageDBConfig, CPageDBDelete), made on first use and kept by them.
#include <string>

#include "platform/gui/property_page.h"
#include "profiles/page_view.h"

class CDBConfig;
class CDBSys;
class CPageDBConfig;
class CPageDBDelete;
class CPageDBInput;
class CSettingsPage;
class wxTreeCtrl;
class wxTreeItemId;

// Title, size and tab icon of the model; active when the model is.
class CDBPageWindow : public plat::gui::PropertyPage, public IConfigPageWindow {
 public:
  explicit CDBPageWindow(CSettingsPage& page);
  bool OnSetActive() override;

 private:
  CSettingsPage& m_model;
};

// The input page (1076).
class CPageDBInputWindow : public CDBPageWindow {
 public:
  explicit CPageDBInputWindow(CPageDBInput& page);
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  // Saving: the texts checked by CPageDBInput::CheckInput go to the model.
  bool DoDataExchange(bool saveAndValidate) override;
  void OnCatalogProfileFormat();
  void OnIniFileFormat();
  void OnAllSections();
  void OnBrowseInputDir();

 private:
  CPageDBInput& m_page;
};

// The creation-definition page (1063).
class CPageDBConfigWindow : public CDBPageWindow {
 public:
  explicit CPageDBConfigWindow(CPageDBConfig& page);
  void CreateControls(wxWindow* parent) override;
  // The model reads the roots again, then the controls show its values.
  bool OnSetActive() override;
  // Saving: the texts checked by CPageDBConfig::CheckCreateSettings go to the model.
  bool DoDataExchange(bool saveAndValidate) override;
  void OnDestroyWindow() override { m_bExistingDs = false; }
  void EnableControls(bool on);
  // Fills the table list, folder and description for a data source name of the checked root.
  void SelectDataSource(const std::string& name);
  void OnBrowseOutputDir();

 private:
  CPageDBConfig& m_page;
  bool m_bExistingDs = false;  // a data source of the catalog is shown: its folder is fixed

  void FillDataSources(CDBSys* root);
  CDBSys* CheckedRoot() const;
};

// The installed-database page (1075): the roots as a tree.
class CPageDBDeleteWindow : public CDBPageWindow {
 public:
  explicit CPageDBDeleteWindow(CPageDBDelete& page);
  void CreateControls(wxWindow* parent) override;
  // The model reads the roots again, then the tree is rebuilt.
  bool OnSetActive() override;
  void OnDestroyWindow() override { m_pTree = nullptr; }
  void OnDelete();
  void OnConfigure();
  wxTreeCtrl* GetTree() const { return m_pTree; }

 private:
  CPageDBDelete& m_page;
  wxTreeCtrl* m_pTree = nullptr;

  // The roots read again and shown anew.
  void RefreshTree();
  void AddRootToTree(CDBSys* root, const wxTreeItemId& parent);
};

// The pages a sheet shows for the models.
CPageDBInputWindow& PageOf(CPageDBInput& page);
CPageDBConfigWindow& PageOf(CPageDBConfig& page);
CPageDBDeleteWindow& PageOf(CPageDBDelete& page);
