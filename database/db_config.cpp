/*
 * Keeps catalog nodes in step with their registry keys. A node's key path is its parent's path
 * plus a backslash and its own name, ending at the root's fixed catalog key, and the system flag
 * chooses the hive. The key handle is opened on first use, by OpenKey for an existing key or by
 * CreateKey to make one, and held until CloseKey, SetName or SetSystem drops it. Parents own their
 * children, which LoadChildren fills from the subkey names. The load, save, create and delete
 * walks go depth first and stop at the first failure.
 */
#include "database/db_config.h"

#include "database/db_nodes.h"
#include "database/db_registry.h"
#include "platform/cp932.h"
#include "platform/last_error.h"

using plat::reg::Key;

CDBConfig::CDBConfig() = default;

CDBConfig::~CDBConfig() {
  m_children.clear();
  CloseKey();
}

BOOL CDBConfig::KeyExists(const std::string& subkey) {
  // The node's own key must open first, so a missing node fails with that error rather than with
  // the subkey's.
  if (!OpenKey()) return FALSE;
  Key sub;
  const LONG rc = sub.Open(GetRoot(), GetKeyPath() + "\\" + subkey);
  if (rc != ERROR_SUCCESS) {
    plat::SetLastError(static_cast<DWORD>(rc));
    return FALSE;
  }
  return TRUE;
}

BOOL CDBConfig::SaveValues() { return CreateKey(); }

BOOL CDBConfig::DeleteValue(const std::string& name) {
  // A missing key means the value is already gone, which counts as success.
  if (!OpenKey()) return plat::GetLastError() == ERROR_FILE_NOT_FOUND ? TRUE : FALSE;
  return DeleteRegValue(&m_key, name);
}

BOOL CDBConfig::ReadString(const std::string& name, std::string& text) {
  // Cleared first, so a failed read leaves empty text (and ReadDword leaves 0).
  text.clear();
  if (!OpenKey()) return FALSE;
  return ReadRegString(&m_key, name, text);
}

BOOL CDBConfig::ReadDword(const std::string& name, DWORD& number) {
  number = 0;
  if (!OpenKey()) return FALSE;
  return ReadRegDword(&m_key, name, number);
}

BOOL CDBConfig::WriteString(const std::string& name, const std::string& text) {
  if (!CreateKey()) return FALSE;
  return WriteRegString(&m_key, name, text);
}

BOOL CDBConfig::WriteDword(const std::string& name, DWORD number) {
  if (!CreateKey()) return FALSE;
  return WriteRegDword(&m_key, name, number);
}

BOOL CDBConfig::DeleteKey() {
  const std::string path = GetKeyPath();
  // An empty path would name the hive itself, so it is refused.
  if (path.empty()) return plat::Fail(ERROR_INVALID_PARAMETER);
  for (auto& child : m_children) {
    if (!child->DeleteKey()) return FALSE;
  }
  // The held handle is closed before its key tree is deleted from the hive root.
  CloseKey();
  Key hive;
  const LONG rc = hive.Open(GetRoot(), "");
  if (rc != ERROR_SUCCESS) return plat::Fail(static_cast<DWORD>(rc));
  return DeleteRegKeyTree(&hive, path);
}

void CDBConfig::CloseKey() { m_key.Close(); }

BOOL CDBConfig::CreateKey() {
  // A handle that is already open, even one from OpenKey, is used as it is.
  if (m_key.IsOpen()) return TRUE;
  const LONG rc = OpenRegKeyFullAccess(m_key, GetRoot(), GetKeyPath(), true);
  if (rc == ERROR_SUCCESS) return TRUE;
  return plat::Fail(static_cast<DWORD>(rc));
}

BOOL CDBConfig::OpenKey() {
  if (m_key.IsOpen()) return TRUE;
  // The last argument, false, opens only an existing key; CreateKey passes true to make one.
  const LONG rc = OpenRegKeyFullAccess(m_key, GetRoot(), GetKeyPath(), false);
  if (rc == ERROR_SUCCESS) return TRUE;
  return plat::Fail(static_cast<DWORD>(rc));
}

std::string CDBConfig::GetKeyPath() const {
  // For a data source named Sales under the root, this gives the catalog key, a backslash, then
  // Sales.
  return m_pParent ? m_pParent->GetKeyPath() + "\\" + m_strName : m_strName;
}

void CDBConfig::SetOwner(CDBConfig* pParent) { SetParent(pParent); }

BOOL CDBConfig::LoadValues() {
  // Values count as loaded only when the key opens; a missing key still reports success.
  if (OpenKey()) m_bValuesLoaded = TRUE;
  return TRUE;
}

std::string CDBConfig::GetName() const { return m_strName; }

void CDBConfig::SetName(const std::string& name) {
  CloseKey();
  m_strName = name;
}

void CDBConfig::SetParent(CDBConfig* pParent) { m_pParent = pParent; }
void CDBConfig::SetSystem(BOOL bSystem) {
  CloseKey();  // a held key belongs to the other hive
  m_bSystem = bSystem ? TRUE : FALSE;
}

BOOL CDBConfig::DeleteExternal() {
  for (auto& child : m_children) {
    if (!child->DeleteExternal()) return FALSE;
  }
  return DeleteKey();
}

void CDBConfig::RemoveAllChildren() {
  while (!m_children.empty()) m_children.erase(m_children.begin());
  // Cleared so that the next LoadChildren reads the subkeys again.
  m_bChildrenLoaded = FALSE;
}

BOOL CDBConfig::SaveAll() {
  if (!SaveValues()) return FALSE;
  for (auto& child : m_children) {
    if (!child->SaveAll()) return FALSE;
  }
  return TRUE;
}

BOOL CDBConfig::CreateExternal() {
  for (auto& child : m_children) {
    if (!child->CreateExternal()) return FALSE;
  }
  return TRUE;
}

BOOL CDBConfig::IsAttached() const { return m_bAttached; }

CDBConfig* CDBConfig::CreateChild(const std::string& name) {
  // NewChild gives nullptr for kinds with no children, and then no child is made.
  CDBConfig* child = NewChild();
  if (!child) return nullptr;
  child->SetName(name);
  child->SetParent(this);
  // The name, parent and hive are set before LoadValues so the key path is complete when it reads.
  // The caller owns the result until AddChild.
  child->SetSystem(m_bSystem);
  child->LoadValues();
  return child;
}

BOOL CDBConfig::AreChildrenLoaded() const { return m_bChildrenLoaded; }

BOOL CDBConfig::LoadAll() {
  if (!LoadChildren()) return FALSE;
  for (auto& child : m_children) {
    if (!child->LoadAll()) return FALSE;
  }
  return TRUE;
}

BOOL CDBConfig::LoadChildren() {
  if (m_bChildrenLoaded) return TRUE;
  if (!LoadValues()) return FALSE;
  if (OpenKey()) {
    // A subkey whose name matches an existing child, case aside, reuses that child, so children
    // added before loading are not doubled. A node without a key ends with no children but still
    // counts as loaded.
    for (const std::string& name : m_key.SubKeyNames()) FindOrCreateChild(name);
  }
  m_bChildrenLoaded = TRUE;
  return TRUE;
}

CDBConfig* CDBConfig::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return m_children[static_cast<std::size_t>(index)].get();
}

CDBConfig* CDBConfig::FindOrCreateChild(const std::string& name) {
  for (auto& child : m_children) {
    if (plat::cp932::EqualsNoCase(child->GetName(), name)) return child.get();
  }
  CDBConfig* child = CreateChild(name);
  if (child) AddChild(child);
  return child;
}

BOOL CDBConfig::HasChildNamed(const std::string& name, const CDBConfig* pSkip) const {
  for (const auto& child : m_children) {
    // pSkip is passed over, so a node can be checked against its siblings without matching itself.
    if (child.get() != pSkip && plat::cp932::EqualsNoCase(child->GetName(), name)) return TRUE;
  }
  return FALSE;
}

BOOL CDBConfig::IsSystem() const { return m_bSystem; }

void CDBConfig::AddChild(CDBConfig* pChild) { InsertChild(-1, pChild); }

int CDBConfig::InsertChild(int index, CDBConfig* pChild) {
  // Any out-of-range index, such as the -1 from AddChild, appends; with 3 children, index 7
  // becomes 3, and that is returned.
  if (index < 0 || index >= GetChildCount()) index = GetChildCount();
  m_children.insert(m_children.begin() + index, std::unique_ptr<CDBConfig>(pChild));
  pChild->m_bAttached = TRUE;
  return index;
}

void CDBConfig::RemoveChild(int index) {
  if (index < 0 || index >= GetChildCount()) return;
  m_children.erase(m_children.begin() + index);
}

int CDBConfig::GetChildCount() const { return static_cast<int>(m_children.size()); }

// ---- CDBSys ----

CDBSys::CDBSys() { m_strName = "User Data Source"; }

// The root ignores its name and parent: its path is always the fixed catalog key.
std::string CDBSys::GetKeyPath() const { return kCatalogKey; }

CDBConfig* CDBSys::NewChild() { return new CDBDs(); }

void CDBSys::SetSystem(BOOL bSystem) {
  CDBConfig::SetSystem(bSystem);
  m_strName = bSystem ? "System Data Source" : "User Data Source";
}
