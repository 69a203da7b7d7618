// The setup library of the text driver: unixODBC's SQLConfigDataSource loads it (the Setup entry
// of the driver in odbcinst.ini) and calls ConfigDSN with the user or system mode already set.
// Adding (re)builds its database from the table files aside, writes the data source's odbc.ini
// entry and then puts the database in place, so a failure changes neither; removing deletes
// both, and fails for a data source that does not exist.
#include <odbcinst.h>
#include <strings.h>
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

// True when the odbc.ini of the current mode holds the data source.
bool DataSourceExists(const std::string& dsn) {
  std::vector<char> buf(65536);
  const int len = SQLGetPrivateProfileString(nullptr, nullptr, "", buf.data(), static_cast<int>(buf.size()), kOdbcIni);
  for (int i = 0; i < len && buf[static_cast<std::size_t>(i)];) {
    const char* section = buf.data() + i;
    if (strcasecmp(section, dsn.c_str()) == 0) return true;
    i += static_cast<int>(std::strlen(section)) + 1;
  }
  return false;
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
  const std::string description = get("DESCRIPTION");
  const std::string folder = get("DEFAULTDIR");
  const std::string extensions = get("EXTENSIONS");
  if (HasControl(description) || HasControl(folder) || HasControl(extensions))
    return Fail(ODBC_ERROR_INVALID_KEYWORD_VALUE, "a value holds a control character");
  if (folder.empty()) return Fail(ODBC_ERROR_INVALID_KEYWORD_VALUE, "DEFAULTDIR is missing");

  // The database is built aside; the entry and the database change together or not at all.
  const bool system = IsSystemMode();
  const bool existed = DataSourceExists(dsn);
  std::vector<std::pair<std::string, std::string>> before;
  if (existed) before = ReadEntry(dsn);
  const std::string database = textdb::DatabasePath(system, dsn);
  textdb::PendingDatabase built;
  std::string error;
  if (!textdb::BuildDatabase(folder, extensions, database, built, error)) return Fail(ODBC_ERROR_REQUEST_FAILED, error);
  const bool written = SQLWriteDSNToIni(dsn.c_str(), driver) && WriteEntry(dsn, "Description", description) &&
                       WriteEntry(dsn, "DefaultDir", folder) && WriteEntry(dsn, "Extensions", extensions) &&
                       WriteEntry(dsn, "Database", database);
  if (!written) {
    const std::string reason = OdbcIniReason();
    RestoreEntry(dsn, existed, before);
    return Fail(ODBC_ERROR_REQUEST_FAILED, "cannot write the data source " + dsn + " to odbc.ini (" + reason + ")");
  }
  if (!built.Commit()) {
    const std::string reason = database + ": " + std::strerror(errno);
    RestoreEntry(dsn, existed, before);
    return Fail(ODBC_ERROR_REQUEST_FAILED, "cannot put the data source's database in place (" + reason + ")");
  }
  return true;
}

bool RemoveDataSource(const std::map<std::string, std::string>& attrs) {
  auto it = attrs.find("DSN");
  const std::string dsn = it == attrs.end() ? std::string() : it->second;
  // The installer's own removal succeeds for a missing entry; a missing data source is an error.
  if (dsn.empty() || !DataSourceExists(dsn)) return Fail(ODBC_ERROR_INVALID_NAME, "no such data source");
  // The database the entry names goes with it when it is one of ours.
  std::string database;
  for (const auto& [key, value] : ReadEntry(dsn)) {
    if (strcasecmp(key.c_str(), "Database") == 0) database = value;
  }
  if (!SQLRemoveDSNFromIni(dsn.c_str()))
    return Fail(ODBC_ERROR_REQUEST_FAILED, "cannot remove the data source " + dsn + " from odbc.ini (" + OdbcIniReason() + ")");
  const std::string folder = textdb::DatabaseFolder(IsSystemMode()) + "/";
  if (database.compare(0, folder.size(), folder) == 0 && database.find('/', folder.size()) == std::string::npos)
    ::unlink(database.c_str());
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
