// The setup library of the text driver: unixODBC's SQLConfigDataSource loads it (the Setup entry
// of the driver in odbcinst.ini) and calls ConfigDSN with the user or system mode already set.
// Adding (re)builds its database from the table files aside, writes the data source's odbc.ini
// entry and then puts the database in place, so a failure changes neither; removing deletes
// both, and fails for a data source that does not exist.
#include <odbcinst.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/odbc_text_setup/text_database.h"

namespace {
constexpr const char* kOdbcIni = "ODBC.INI";
constexpr const char* kInvalidDsnChars = "[]{}(),;?*=!@\\";
// The longest name odbc.ini takes, in bytes (SQL_MAX_DSN_LENGTH).
constexpr std::size_t kMaxDsnBytes = 32;

// "KEY=value\0...\0\0" with the keys upper-cased.
std::map<std::string, std::string> ParseAttributes(const char* attributes) {
  std::map<std::string, std::string> out;
  for (const char* p = attributes; p && *p; p += std::strlen(p) + 1) {
    const char* eq = std::strchr(p, '=');
    if (!eq) continue;
    std::string key(p, eq);
    for (char& c : key) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    out[key] = eq + 1;
  }
  return out;
}

bool Fail(DWORD code, const std::string& message) {
  SQLPostInstallerError(code, message.c_str());
  return false;
}

bool HasControl(const std::string& s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool IsSystemMode() {
  UWORD mode = ODBC_BOTH_DSN;
  SQLGetConfigMode(&mode);
  return mode == ODBC_SYSTEM_DSN;
}

// The sections of the odbc.ini of the current mode.
std::vector<std::string> Sections() {
  std::vector<std::string> out;
  std::vector<char> buf(65536);
  const int len = SQLGetPrivateProfileString(nullptr, nullptr, "", buf.data(), static_cast<int>(buf.size()), kOdbcIni);
  for (int i = 0; i < len && buf[static_cast<std::size_t>(i)];) {
    out.emplace_back(buf.data() + i);
    i += static_cast<int>(out.back().size()) + 1;
  }
  return out;
}

// The data source's name as the odbc.ini of the current mode holds it (names compare ignoring
// case), "" when it holds none.
std::string StoredName(const std::string& dsn) {
  for (const std::string& section : Sections()) {
    if (strcasecmp(section.c_str(), dsn.c_str()) == 0) return section;
  }
  return "";
}

std::string EntryValue(const std::string& dsn, const char* key) {
  std::vector<char> value(4096);
  SQLGetPrivateProfileString(dsn.c_str(), key, "", value.data(), static_cast<int>(value.size()), kOdbcIni);
  return value.data();
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return a == b;
}

// True when an entry other than the data source's own, in the user's or the system's odbc.ini,
// names database as its Database.
bool NamedByAnotherEntry(const std::string& dsn, const std::string& database) {
  UWORD mode = ODBC_BOTH_DSN;
  SQLGetConfigMode(&mode);
  const UWORD own = mode == ODBC_SYSTEM_DSN ? ODBC_SYSTEM_DSN : ODBC_USER_DSN;
  bool named = false;
  for (const UWORD each : {ODBC_USER_DSN, ODBC_SYSTEM_DSN}) {
    SQLSetConfigMode(each);
    for (const std::string& section : Sections()) {
      if (each == own && strcasecmp(section.c_str(), dsn.c_str()) == 0) continue;
      const std::string other = EntryValue(section, "Database");
      if (!other.empty() && SameFile(other, database)) named = true;
    }
  }
  SQLSetConfigMode(mode);
  return named;
}

// Deletes the database an entry of the data source stored as name named, when it carries the mark
// of a database this library made for that path and no other entry names it: the last entry that
// names a database takes it with it, and an entry edited by hand to name some other file (a copy
// of a database among them) never deletes that file.
void DeleteOwnDatabase(const std::string& name, const std::string& database) {
  if (database.empty() || !textdb::IsMadeDatabase(database)) return;
  if (NamedByAnotherEntry(name, database)) return;
  ::unlink(database.c_str());
}

bool WriteEntry(const std::string& dsn, const char* key, const std::string& value) {
  return SQLWritePrivateProfileString(dsn.c_str(), key, value.c_str(), kOdbcIni) != 0;
}

// The keys and values of a data source's odbc.ini entry, in file order.
std::vector<std::pair<std::string, std::string>> ReadEntry(const std::string& dsn) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<char> keys(65536);
  const int len = SQLGetPrivateProfileString(dsn.c_str(), nullptr, "", keys.data(), static_cast<int>(keys.size()),
                                             kOdbcIni);
  for (int i = 0; i < len && keys[static_cast<std::size_t>(i)];) {
    const char* key = keys.data() + i;
    std::vector<char> value(4096);
    SQLGetPrivateProfileString(dsn.c_str(), key, "", value.data(), static_cast<int>(value.size()), kOdbcIni);
    out.emplace_back(key, value.data());
    i += static_cast<int>(std::strlen(key)) + 1;
  }
  return out;
}

// Puts a data source's entry back as it was (none: removed).
void RestoreEntry(const std::string& dsn, bool existed, const std::vector<std::pair<std::string, std::string>>& entry) {
  SQLRemoveDSNFromIni(dsn.c_str());
  if (!existed) return;
  for (const auto& [key, value] : entry) WriteEntry(dsn, key.c_str(), value);
}

// Why odbc.ini of the current mode cannot be written, as far as the file system tells.
std::string OdbcIniReason() {
  std::string path;
  if (IsSystemMode()) {
    const char* dir = std::getenv("ODBCSYSINI");
    path = std::string(dir && *dir ? dir : "/etc") + "/odbc.ini";
  } else if (const char* ini = std::getenv("ODBCINI"); ini && *ini) {
    path = ini;
  } else {
    const char* home = std::getenv("HOME");
    path = std::string(home ? home : "") + "/.odbc.ini";
  }
  errno = 0;
  if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT) return path + ": " + std::strerror(errno);
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  if (::access((dir.empty() ? "." : dir).c_str(), W_OK) != 0) return dir + ": " + std::strerror(errno);
  return path;
}

bool AddDataSource(const char* driver, const std::map<std::string, std::string>& attrs) {
  auto get = [&attrs](const char* key) {
    auto it = attrs.find(key);
    return it == attrs.end() ? std::string() : it->second;
  };
  const std::string dsn = get("DSN");
  if (dsn.empty()) return Fail(ODBC_ERROR_INVALID_NAME, "the data source has no name");
  if (HasControl(dsn)) return Fail(ODBC_ERROR_INVALID_NAME, "the data source name " + dsn + " holds a control character");
  if (const std::size_t bad = dsn.find_first_of(kInvalidDsnChars); bad != std::string::npos)
    return Fail(ODBC_ERROR_INVALID_NAME, "the data source name " + dsn + " holds \"" + dsn[bad] + "\", which ODBC refuses");
  if (dsn.size() > kMaxDsnBytes)
    return Fail(ODBC_ERROR_INVALID_NAME,
                "the data source name " + dsn + " is longer than " + std::to_string(kMaxDsnBytes) + " bytes");
  const std::string description = get("DESCRIPTION");
  const std::string folder = get("DEFAULTDIR");
  // The data source is added again under the name it has, whatever the case of the one given.
  const bool system = IsSystemMode();
  const std::string stored = StoredName(dsn);
  const bool existed = !stored.empty();
  std::vector<std::pair<std::string, std::string>> before;
  if (existed) before = ReadEntry(stored);
  // Without EXTENSIONS an existing entry keeps its own.
  std::string extensions = get("EXTENSIONS");
  if (existed && attrs.count("EXTENSIONS") == 0) extensions = EntryValue(stored, "Extensions");
  if (HasControl(description) || HasControl(folder) || HasControl(extensions))
    return Fail(ODBC_ERROR_INVALID_KEYWORD_VALUE, "a value holds a control character");
  if (folder.empty()) return Fail(ODBC_ERROR_INVALID_KEYWORD_VALUE, "DEFAULTDIR is missing");

  // The database is built aside; the entry and the database change together or not at all.
  const std::string database = textdb::DatabasePath(system, dsn);
  textdb::PendingDatabase built;
  std::string error;
  if (!textdb::BuildDatabase(folder, extensions, database, built, error)) return Fail(ODBC_ERROR_REQUEST_FAILED, error);
  // BigInt: the driver takes an integer a query computes (SUM, COUNT) as 64 bits wide, not 32.
  const bool written = SQLWriteDSNToIni(dsn.c_str(), driver) && WriteEntry(dsn, "Description", description) &&
                       WriteEntry(dsn, "DefaultDir", folder) && WriteEntry(dsn, "Extensions", extensions) &&
                       WriteEntry(dsn, "Database", database) && WriteEntry(dsn, "BigInt", "1");
  if (!written) {
    const std::string reason = OdbcIniReason();
    RestoreEntry(existed ? stored : dsn, existed, before);
    return Fail(ODBC_ERROR_REQUEST_FAILED, "cannot write the data source " + dsn + " to odbc.ini (" + reason + ")");
  }
  if (!built.Commit()) {
    const std::string reason = database + ": " + std::strerror(errno);
    RestoreEntry(existed ? stored : dsn, existed, before);
    return Fail(ODBC_ERROR_REQUEST_FAILED, "cannot put the data source's database in place (" + reason + ")");
  }
  // Added under another case of its name: the database made under the old name goes.
  for (const auto& [key, value] : before) {
    if (strcasecmp(key.c_str(), "Database") == 0 && value != database) DeleteOwnDatabase(stored, value);
  }
  return true;
}

bool RemoveDataSource(const std::map<std::string, std::string>& attrs) {
  auto it = attrs.find("DSN");
  const std::string stored = it == attrs.end() || it->second.empty() ? std::string() : StoredName(it->second);
  // The installer's own removal succeeds for a missing entry; a missing data source is an error.
  if (stored.empty()) return Fail(ODBC_ERROR_INVALID_NAME, "no such data source");
  const std::string database = EntryValue(stored, "Database");
  if (!SQLRemoveDSNFromIni(stored.c_str()))
    return Fail(ODBC_ERROR_REQUEST_FAILED, "cannot remove the data source " + stored + " from odbc.ini (" + OdbcIniReason() + ")");
  DeleteOwnDatabase(stored, database);
  return true;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL ConfigDSN(HWND, WORD request, LPCSTR driver,
                                                                 LPCSTR attributes) {
  const std::map<std::string, std::string> attrs = ParseAttributes(attributes);
  switch (request) {
    case ODBC_ADD_DSN:
    case ODBC_CONFIG_DSN:
      return AddDataSource(driver, attrs) ? 1 : 0;
    case ODBC_REMOVE_DSN:
      return RemoveDataSource(attrs) ? 1 : 0;
    default:
      return Fail(ODBC_ERROR_INVALID_REQUEST_TYPE, "unsupported request") ? 1 : 0;
  }
}
