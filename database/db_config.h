#pragma once
// The database catalog kept in the registry: a tree of nodes, each mirroring one key. The root
// (CDBSys) is the catalog key of HKEY_LOCAL_MACHINE (system data sources) or HKEY_CURRENT_USER
// (user data sources); below it data sources, tables and columns (db_nodes.h). Every operation
// reports failure as FALSE with the failing call's Windows error code in the last error.
// Subkeys are listed in the order the store created them.
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win_types.h"

class CDBConfig {
 public:
  CDBConfig();
  // Deletes the children and closes the key; never touches the registry.
  virtual ~CDBConfig();
  CDBConfig(const CDBConfig&) = delete;
  CDBConfig& operator=(const CDBConfig&) = delete;

  virtual BOOL KeyExists(const std::string& subkey);
  virtual BOOL SaveValues();
  virtual BOOL DeleteValue(const std::string& name);
  virtual BOOL ReadString(const std::string& name, std::string& text);
  virtual BOOL ReadDword(const std::string& name, DWORD& number);
  virtual BOOL WriteString(const std::string& name, const std::string& text);
  virtual BOOL WriteDword(const std::string& name, DWORD number);
  virtual BOOL DeleteKey();
  virtual void CloseKey();
  virtual BOOL CreateKey();
  virtual BOOL OpenKey();
  virtual std::string GetKeyPath() const;
  // A new, empty node of the child kind (nullptr when the kind has no children).
  virtual CDBConfig* NewChild() = 0;
  virtual void SetOwner(CDBConfig* pParent);
  virtual BOOL LoadValues();
  virtual std::string GetName() const;
  virtual void SetName(const std::string& name);
  virtual void SetParent(CDBConfig* pParent);
  virtual void SetSystem(BOOL bSystem);
  virtual BOOL DeleteExternal();
  virtual void RemoveAllChildren();
  virtual BOOL SaveAll();
  virtual BOOL CreateExternal();
  virtual BOOL IsAttached() const;
  // A child of this node's kind named name, its values read from the registry; not added.
  virtual CDBConfig* CreateChild(const std::string& name);
  virtual BOOL AreChildrenLoaded() const;
  virtual BOOL LoadAll();
  virtual BOOL LoadChildren();
  virtual CDBConfig* GetChild(int index) const;
  virtual CDBConfig* FindOrCreateChild(const std::string& name);
  virtual BOOL HasChildNamed(const std::string& name, const CDBConfig* pSkip) const;
  virtual BOOL IsSystem() const;
  virtual void AddChild(CDBConfig* pChild);
  virtual int InsertChild(int index, CDBConfig* pChild);
  virtual void RemoveChild(int index);
  virtual int GetChildCount() const;

  CDBConfig* GetParent() const { return m_pParent; }
  plat::reg::Root GetRoot() const {
    return m_bSystem ? plat::reg::Root::LocalMachine : plat::reg::Root::CurrentUser;
  }

 protected:
  // The open key of this node (valid after OpenKey or CreateKey succeeded).
  plat::reg::Key& RegKey() { return m_key; }

  std::string m_strName;
  CDBConfig* m_pParent = nullptr;
  BOOL m_bAttached = FALSE;
  BOOL m_bSystem = FALSE;
  BOOL m_bValuesLoaded = FALSE;
  BOOL m_bChildrenLoaded = FALSE;
  std::vector<std::unique_ptr<CDBConfig>> m_children;

 private:
  plat::reg::Key m_key;
};

// The catalog root of one hive.
class CDBSys : public CDBConfig {
 public:
  static constexpr const char* kCatalogKey = "Software\\Brontel\\Varnel Control Database";
  CDBSys();
  std::string GetKeyPath() const override;
  CDBConfig* NewChild() override;
  // Also renames the root: "System Data Source" or "User Data Source".
  void SetSystem(BOOL bSystem) override;
};
