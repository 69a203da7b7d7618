#pragma once
// Plain registry helpers of the database catalog. Each returns TRUE or FALSE and leaves the
// Windows error code of a failing registry call in the thread's last error. A key argument that
// is null or not open stands for "no key".
#include <string>

#include "platform/registry.h"
#include "platform/win_types.h"

// Deletes subkey (a path below parent) with everything beneath it. An empty path: FALSE; a
// subkey that does not exist: TRUE.
BOOL DeleteRegKeyTree(const plat::reg::Key* parent, const std::string& subkey);
// A missing value gives TRUE and the empty text / 0; a value of the other type gives FALSE with
// ERROR_INVALID_DATA.
BOOL ReadRegString(const plat::reg::Key* key, const std::string& name, std::string& text);
BOOL ReadRegDword(const plat::reg::Key* key, const std::string& name, DWORD& number);
// An empty text and the number 0 delete the value instead.
BOOL WriteRegString(plat::reg::Key* key, const std::string& name, const std::string& text);
BOOL WriteRegDword(plat::reg::Key* key, const std::string& name, DWORD number);
// No key, or a missing value: TRUE.
BOOL DeleteRegValue(plat::reg::Key* key, const std::string& name);

// Opens (create == false) or creates a key with full access: on HKEY_LOCAL_MACHINE that needs
// the right to change the machine's registry, else ERROR_ACCESS_DENIED.
LONG OpenRegKeyFullAccess(plat::reg::Key& key, plat::reg::Root root, const std::string& path, bool create);
