#pragma once
// The ODBC data-source dialog of the database console: the user and system data sources (name,
// driver, description) as the driver manager lists them, and the removal of a selected one. A
// data source that the console made (one in the catalog) also leaves the catalog.
#include <string>
#include <vector>

#include "platform/odbc_installer.h"
#include "resources/resource_ids.h"

class CDBSys;
class wxDialog;
class wxListCtrl;
class wxWindow;

class COdbcAdminDlg {
 public:

  explicit COdbcAdminDlg(wxWindow* parent = nullptr) : m_pParent(parent) {}
  void SetRoots(CDBSys* systemRoot, CDBSys* userRoot) {
    m_pSystemRoot = systemRoot;
    m_pUserRoot = userRoot;
  }
  int DoModal();

  // Removes the data source from the driver manager and, when the catalog holds it, its catalog
  // key; false (the installer's text in error) when the driver manager refused.
  bool RemoveSource(const plat::odbc::DataSourceInfo& source, std::string& error);

  const std::vector<plat::odbc::DataSourceInfo>& Sources() const { return m_sources; }
  wxDialog* GetWindow() const { return m_window; }
  void Refill();
  void OnRemove();

 private:
  wxWindow* m_pParent;
  CDBSys* m_pSystemRoot = nullptr;
  CDBSys* m_pUserRoot = nullptr;
  std::vector<plat::odbc::DataSourceInfo> m_sources;
  wxDialog* m_window = nullptr;
  wxListCtrl* m_list = nullptr;
};
