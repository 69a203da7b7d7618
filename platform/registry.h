#pragma once
// A small registry in place of the Windows registry: keys with subkeys, string (REG_SZ) and
// 32-bit (REG_DWORD) values, names compared ignoring case that keep their case, enumeration,
// key and tree deletion. HKEY_CURRENT_USER lives in $XDG_CONFIG_HOME/varnel/registry/,
// HKEY_LOCAL_MACHINE in /etc/varnel/registry/ (writable by root only). Every change is saved
// durably (temporary file + rename) under a file lock, so two console processes can share it.
// Results are Windows error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS ...).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace plat::reg {

constexpr LONG ERROR_NO_MORE_ITEMS = 259;

enum class Root { CurrentUser, LocalMachine };
enum class ValueType : DWORD { None = 0, String = 1, Dword = 4 };

// An open key. Key paths use '\' between names ("Software\\Brontel\\Varnel Control Data Console").
class Key {
 public:
  Key() = default;
  // Opens an existing key; ERROR_FILE_NOT_FOUND when missing.
  LONG Open(Root root, const std::string& path);
  // Opens or creates the key and its parents; ERROR_ACCESS_DENIED when the root is not writable.
  LONG Create(Root root, const std::string& path);
  bool IsOpen() const { return !path_.empty(); }
  void Close() { path_.clear(); }

  // Values. A string's size is counted as Windows counts it: bytes including the terminating 0.
  LONG QueryString(const std::string& name, std::string& out) const;
  LONG QueryDword(const std::string& name, DWORD& out) const;
  LONG QueryType(const std::string& name, ValueType& type, DWORD& size) const;
  LONG SetString(const std::string& name, const std::string& value);
  LONG SetDword(const std::string& name, DWORD value);
  LONG DeleteValue(const std::string& name);

  // Enumeration by index, in the order the names were created; ERROR_NO_MORE_ITEMS past the end.
  LONG EnumKey(DWORD index, std::string& name) const;
  LONG EnumValue(DWORD index, std::string& name) const;
  std::vector<std::string> SubKeyNames() const;
  std::vector<std::string> ValueNames() const;

  // Deletes a subkey that has no subkeys of its own (Windows RegDeleteKey rule); DeleteTree
  // deletes a subkey with everything below it (name "" deletes everything below this key).
  LONG DeleteSubKey(const std::string& name);
  LONG DeleteTree(const std::string& name);

  Root root() const { return root_; }
  const std::string& path() const { return path_; }

 private:
  Root root_ = Root::CurrentUser;
  std::string path_;
};

// Folder of a root's files (for tests and diagnostics).
std::string RootDir(Root root);

}  // namespace plat::reg
