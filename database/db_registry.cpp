/*
 * Wraps the registry key class with BOOL helpers that store failing codes as the last error, treat
 * a missing key or value as success, and delete whole key trees. Reading a value checks its type
 * first, writing empty text or zero deletes the value, and opening under LocalMachine is refused
 * when the hive's folder cannot be written.
 */
#include "database/db_registry.h"

#include <filesystem>
#include <unistd.h>

#include "platform/last_error.h"

using plat::reg::Key;
using plat::reg::Root;
using plat::reg::ValueType;

namespace {
bool HasKey(const Key* key) { return key && key->IsOpen(); }

// A failing code is stored as the last error so the caller's FALSE can be explained.
BOOL Result(LONG rc) {
  if (rc == ERROR_SUCCESS) return TRUE;
  plat::SetLastError(static_cast<DWORD>(rc));
  return FALSE;
}

// The nearest existing folder of the hive's folder may be written to.
bool MachineHiveWritable() {
  // Walks up from the hive's folder to the first folder that exists and tests that one; the
  // registry file, if present, must also be writable.
  std::filesystem::path dir = plat::reg::RootDir(Root::LocalMachine);
  std::error_code ec;
  while (!dir.empty() && !std::filesystem::exists(dir, ec)) dir = dir.parent_path();
  if (dir.empty()) return false;
  if (::access(dir.c_str(), W_OK) != 0) return false;
  const std::filesystem::path file = std::filesystem::path(plat::reg::RootDir(Root::LocalMachine)) / "registry.txt";
  return !std::filesystem::exists(file, ec) || ::access(file.c_str(), W_OK) == 0;
}
}  // namespace

BOOL DeleteRegKeyTree(const Key* parent, const std::string& subkey) {
  if (subkey.empty() || !HasKey(parent)) return plat::Fail(ERROR_INVALID_PARAMETER);
  // Paths are joined with backslashes relative to the root; a parent at the root itself uses the
  // subkey alone.
  const std::string path = parent->path().empty() ? subkey : parent->path() + "\\" + subkey;
  Key key;
  LONG rc = OpenRegKeyFullAccess(key, parent->root(), path, false);
  // A key that is already gone counts as deleted.
  if (rc == ERROR_FILE_NOT_FOUND) return TRUE;
  if (rc != ERROR_SUCCESS) return Result(rc);
  // Depth first: every subkey with its own subkeys, then the key itself.
  for (const std::string& name : key.SubKeyNames()) {
    if (!DeleteRegKeyTree(&key, name)) return FALSE;
  }
  key.Close();
  Key owner;
  // Split at the last backslash: for "A\B\C" the key "A\B" is opened and "C" is deleted from it.
  const std::size_t cut = path.rfind('\\');
  rc = owner.Open(parent->root(), cut == std::string::npos ? std::string() : path.substr(0, cut));
  if (rc != ERROR_SUCCESS) return Result(rc);
  rc = owner.DeleteSubKey(cut == std::string::npos ? path : path.substr(cut + 1));
  return rc == ERROR_FILE_NOT_FOUND ? TRUE : Result(rc);
}

// ERROR_SUCCESS when the value exists with the wanted type, ERROR_FILE_NOT_FOUND when it is
// missing, ERROR_INVALID_DATA when it has another type.
static LONG CheckValueType(const Key* key, const std::string& name, ValueType wanted) {
  if (!HasKey(key)) return ERROR_INVALID_HANDLE;
  ValueType type = ValueType::None;
  DWORD size = 0;
  const LONG rc = key->QueryType(name, type, size);
  if (rc != ERROR_SUCCESS) return rc;
  // A DWORD value must also be exactly 4 bytes long.
  if (type != wanted || (wanted == ValueType::Dword && size != 4)) return ERROR_INVALID_DATA;
  return ERROR_SUCCESS;
}

BOOL ReadRegString(const Key* key, const std::string& name, std::string& text) {
  text.clear();
  const LONG rc = CheckValueType(key, name, ValueType::String);
  // A missing value reads as empty text, or 0 below, and still succeeds.
  if (rc == ERROR_FILE_NOT_FOUND) return TRUE;
  return rc == ERROR_SUCCESS ? Result(key->QueryString(name, text)) : Result(rc);
}

BOOL ReadRegDword(const Key* key, const std::string& name, DWORD& number) {
  number = 0;
  const LONG rc = CheckValueType(key, name, ValueType::Dword);
  if (rc == ERROR_FILE_NOT_FOUND) return TRUE;
  return rc == ERROR_SUCCESS ? Result(key->QueryDword(name, number)) : Result(rc);
}

BOOL WriteRegString(Key* key, const std::string& name, const std::string& text) {
  if (!HasKey(key)) return plat::Fail(ERROR_INVALID_HANDLE);
  // Empty text and zero are stored as absence, matching what the reads return for a missing value.
  if (text.empty()) return DeleteRegValue(key, name);
  return Result(key->SetString(name, text));
}

BOOL WriteRegDword(Key* key, const std::string& name, DWORD number) {
  if (!HasKey(key)) return plat::Fail(ERROR_INVALID_HANDLE);
  if (number == 0) return DeleteRegValue(key, name);
  return Result(key->SetDword(name, number));
}

BOOL DeleteRegValue(Key* key, const std::string& name) {
  if (!HasKey(key)) return TRUE;
  const LONG rc = key->DeleteValue(name);
  return rc == ERROR_FILE_NOT_FOUND ? TRUE : Result(rc);
}

LONG OpenRegKeyFullAccess(Key& key, Root root, const std::string& path, bool create) {
  key.Close();
  // LocalMachine is refused with ERROR_ACCESS_DENIED before any key is opened or created.
  if (root == Root::LocalMachine && !MachineHiveWritable()) return ERROR_ACCESS_DENIED;
  return create ? key.Create(root, path) : key.Open(root, path);
}
