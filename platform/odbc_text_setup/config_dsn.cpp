// The setup library of the text driver: unixODBC's SQLConfigDataSource loads it (the Setup entry
// of the driver in odbcinst.ini) and calls ConfigDSN with the user or system mode already set.
// Adding writes the data source's odbc.ini entry and (re)builds its database from the table
// files; removing deletes both, and fails for a data source that does not exist.
#include <odbcinst.h>
#include <strings.h>
#include <unistd.h>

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

bool AddDataSource(const char* driver, const std::map<std::string, std::string>& attrs) {
  auto get = [&attrs](const char* key) {
    auto it = attrs.find(key);
    return it == attrs.end() ? std::string() : it->second;
  };
  const std::string dsn = get("DSN");
  if (dsn.empty() || HasControl(dsn) || dsn.find_first_of(kInvalidDsnChars) != std::string::npos)
    return Fail(ODBC_ERROR_INVALID_NAME, "invalid data source name");
  const std::string description = get("DESCRIPTION");
  const std::string folder = get("DEFAULTDIR");
  const std::string extensions = get("EXTENSIONS");
  if (HasControl(description) || HasControl(folder) || HasControl(extensions))
    return Fail(ODBC_ERROR_INVALID_KEYWORD_VALUE, "a value holds a control character");
  if (folder.empty()) return Fail(ODBC_ERROR_INVALID_KEYWORD_VALUE, "DEFAULTDIR is missing");

  const bool system = IsSystemMode();
  const bool existed = DataSourceExists(dsn);
  const std::string database = textdb::DatabasePath(system, dsn);
  std::string error;
  if (!textdb::BuildDatabase(folder, extensions, database, error)) return Fail(ODBC_ERROR_REQUEST_FAILED, error);
  const bool written = SQLWriteDSNToIni(dsn.c_str(), driver) && WriteEntry(dsn, "Description", description) &&
                       WriteEntry(dsn, "DefaultDir", folder) && WriteEntry(dsn, "Extensions", extensions) &&
                       WriteEntry(dsn, "Database", database);
  if (written) return true;
  if (!existed) {
    SQLRemoveDSNFromIni(dsn.c_str());
    ::unlink(database.c_str());
  }
  return Fail(ODBC_ERROR_REQUEST_FAILED, "cannot write the data source to odbc.ini");
}

bool RemoveDataSource(const std::map<std::string, std::string>& attrs) {
  auto it = attrs.find("DSN");
  const std::string dsn = it == attrs.end() ? std::string() : it->second;
  // The installer's own removal succeeds for a missing entry; a missing data source is an error.
  if (dsn.empty() || !DataSourceExists(dsn)) return Fail(ODBC_ERROR_INVALID_NAME, "no such data source");
  if (!SQLRemoveDSNFromIni(dsn.c_str())) return Fail(ODBC_ERROR_REQUEST_FAILED, "cannot remove the data source");
  if (dsn.find_first_of(kInvalidDsnChars) == std::string::npos && !HasControl(dsn))
    ::unlink(textdb::DatabasePath(IsSystemMode(), dsn).c_str());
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
