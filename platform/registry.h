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
constexpr LONG ERROR_KEY_DELETED = 1018;       // the open key was deleted meanwhile
constexpr LONG ERROR_UNSUPPORTED_TYPE = 1630;  // a string asked of a 32-bit value or back

// Environment variable that moves HKEY_LOCAL_MACHINE's folder (tests).
constexpr const char* kMachineRegistryDirEnv = "VARNEL_MACHINE_REGISTRY_DIR";

enum class Root { CurrentUser, LocalMachine };
enum class ValueType : DWORD { None = 0, String = 1, Dword = 4 };

// An open key. Key paths use '\' between names ("Software\\Brontel\\Varnel Control Data Console").
class Key {
 public:
  Key() = default;
  // Opens an existing key ("" is the root itself); ERROR_FILE_NOT_FOUND when missing.
  LONG Open(Root root, const std::string& path);
  // Opens or creates the key and its parents; ERROR_ACCESS_DENIED when the key is missing and
  // the root is not writable.
  LONG Create(Root root, const std::string& path);
  bool IsOpen() const { return open_; }
  void Close() {
    open_ = false;
    path_.clear();
  }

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

  // Deletes a subkey that has no subkeys of its own (Windows RegDeleteKey rule: a key with
  // subkeys gives ERROR_ACCESS_DENIED; name "" deletes this key itself). DeleteTree deletes a
  // subkey with everything below it (name "" deletes everything below this key). Names may be
  // paths relative to this key ("a\\b").
  LONG DeleteSubKey(const std::string& name);
  LONG DeleteTree(const std::string& name);

  Root root() const { return root_; }
  const std::string& path() const { return path_; }

 private:
  Root root_ = Root::CurrentUser;
  std::string path_;  // key names joined with backslashes
  bool open_ = false;
};

// Changes to one root made on this thread while a Batch lives are saved together, once, by
// Commit: all of them, or none when the save fails or the batch is dropped uncommitted. The root stays
// locked against other threads and processes meanwhile; reads see the batch's changes. A batch
// inside another on the same thread joins the outer one.
class Batch {
 public:
  explicit Batch(Root root);
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  // ERROR_SUCCESS when the batch's changes were saved; else the error (nothing saved).
  LONG Commit();

 private:
  Root root_;
  bool owner_ = false;
  bool committed_ = false;
};

// Folder of a root's files (for tests and diagnostics). Each root is one file there
// ("registry.txt", replaced atomically) with a lock file beside it.
std::string RootDir(Root root);

}  // namespace plat::reg
