#pragma once
// The installed-database page of the database profile ("インストール済みデータベース", dialog
// 1075): a tree of both catalog roots with their data sources, tables and columns, from which a
// data source, a table or a whole root is deleted with all that hangs on it, and from which the
// ODBC data-source dialog is opened. The tree is read again from the registry on every showing
// and after every deletion.
#include <string>
#include <vector>

#include "platform/gui/property_page.h"
#include "resources/resource_ids.h"

class CDBConfig;
class CDBSys;
class wxTreeCtrl;
class wxTreeItemId;

class CPageDBDelete : public plat::gui::PropertyPage {
 public:
  enum : unsigned { IDD = IDD_DB_DELETE_PAGE };

  CPageDBDelete();

  virtual void SetDisabled(bool disabled) { m_bDisabled = disabled; }
  // Called once by the profile: the roots are not owned.
  virtual void SetRoots(CDBSys* systemRoot, CDBSys* userRoot);
  // Both roots read again from the registry, the tree rebuilt from them.
  virtual void RefreshTree();
  virtual void AddRootToTree(CDBSys* root, const wxTreeItemId& parent);

  // What deleting node removes, for the confirmation: the data sources and table files.
  static std::vector<std::string> DescribeDeletion(CDBConfig* node);
  // The number of data sources of a root (the second question before a root goes).
  static int CountDataSources(CDBConfig* node);
  // Asks (the item's text with what goes, and once more for a root) and deletes the node with
  // all that hangs on it; false when nothing was asked for or the user said no.
  bool ConfirmAndDelete(CDBConfig* node, const std::string& text);

  // ---- The window ----
  void CreateControls(wxWindow* parent) override;
  bool OnSetActive() override;
  void OnDestroyWindow() override { m_pTree = nullptr; }
  void OnDelete();
  void OnConfigure();
  wxTreeCtrl* GetTree() const { return m_pTree; }

 private:
  CDBSys* m_pSystemRoot = nullptr;
  CDBSys* m_pUserRoot = nullptr;
  bool m_bDisabled = false;
  wxTreeCtrl* m_pTree = nullptr;
};
