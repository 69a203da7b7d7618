#include "platform/odbc_installer.h"

#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cp932.h"

namespace plat::odbc {
std::string MakeAttributes(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    out += key;
    out += '=';
    out += value;
    out += '\0';
  }
  out += '\0';
  return out;
}

bool ConfigDataSource(Request request, const std::string& driver, const std::string& attributes) {
  return SQLConfigDataSource(nullptr, request, driver.c_str(), attributes.c_str()) != 0;
}

std::string ErrorText() {
  std::string text;
  for (WORD i = 1; i <= 8; ++i) {
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    WORD len = 0;
    const SQLRETURN rc = SQLInstallerError(i, &code, message, sizeof message, &len);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    if (!text.empty()) text += '\n';
    text += message[0] ? message : ("installer error " + std::to_string(code));
  }
  return text;
}

bool DriverInstalled(const std::string& driver) {
  std::vector<char> buf(65536);
  WORD len = 0;
  if (!SQLGetInstalledDrivers(buf.data(), static_cast<WORD>(buf.size() - 1), &len)) return false;
  // A list of names, each ended by a zero byte.
  for (std::size_t i = 0; i < len && i < buf.size() && buf[i];) {
    const char* name = buf.data() + i;
    if (strcasecmp(name, driver.c_str()) == 0) return true;
    i += std::strlen(name) + 1;
  }
  return false;
}

bool DataSourceExists(bool system, const std::string& name) {
  if (name.empty()) return false;
  SQLSetConfigMode(system ? ODBC_SYSTEM_DSN : ODBC_USER_DSN);
  std::vector<char> buf(65536);
  const int len = SQLGetPrivateProfileString(nullptr, nullptr, "", buf.data(), static_cast<int>(buf.size()), "ODBC.INI");
  SQLSetConfigMode(ODBC_BOTH_DSN);
  // A list of names, each ended by a zero byte.
  for (int i = 0; i < len && buf[static_cast<std::size_t>(i)];) {
    const char* section = buf.data() + i;
    if (strcasecmp(section, name.c_str()) == 0) return true;
    i += static_cast<int>(std::strlen(section)) + 1;
  }
  return false;
}

bool IsValidDataSourceName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  // A trail byte of a double-byte character may equal one of the refused characters; ODBC
  // checks bytes, so it is refused too.
  return name.find_first_of(kInvalidDsnChars) == std::string::npos;
}

namespace {
constexpr const char* kOdbcIni = "ODBC.INI";

// The installer's reads and writes of odbc.ini in one mode (user or system), the mode put back
// to both afterwards.
class ConfigModeScope {
 public:
  explicit ConfigModeScope(bool system) { SQLSetConfigMode(system ? ODBC_SYSTEM_DSN : ODBC_USER_DSN); }
  ~ConfigModeScope() { SQLSetConfigMode(ODBC_BOTH_DSN); }
  ConfigModeScope(const ConfigModeScope&) = delete;
  ConfigModeScope& operator=(const ConfigModeScope&) = delete;
};

std::string ProfileString(const char* section, const char* key) {
  std::vector<char> buf(65536);
  const int len = SQLGetPrivateProfileString(section, key, "", buf.data(), static_cast<int>(buf.size()), kOdbcIni);
  return std::string(buf.data(), len > 0 ? static_cast<std::size_t>(len) : 0);
}

// The driver manager's and the driver's messages of a handle, one per line.
std::string DiagnosticText(SQLSMALLINT type, SQLHANDLE handle) {
  std::string text;
  for (SQLSMALLINT i = 1; i <= 8; ++i) {
    SQLCHAR state[6] = {};
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &len))) break;
    if (!text.empty()) text += '\n';
    text += reinterpret_cast<const char*>(message);
  }
  return text;
}

// A data source's odbc.ini entry, keys and values in file order (mode already set).
std::vector<std::pair<std::string, std::string>> ReadEntry(const std::string& name) {
  std::vector<std::pair<std::string, std::string>> entry;
  const std::string keys = ProfileString(name.c_str(), nullptr);
  for (std::size_t i = 0; i < keys.size() && keys[i];) {
    const std::string key = keys.c_str() + i;
    entry.emplace_back(key, ProfileString(name.c_str(), key.c_str()));
    i += key.size() + 1;
  }
  return entry;
}

std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& entry, const char* key) {
  for (const auto& [name, value] : entry) {
    if (strcasecmp(name.c_str(), key) == 0) return value;
  }
  return "";
}

std::string DescriptionOf(bool system, const std::string& name) {
  SQLSetConfigMode(system ? ODBC_SYSTEM_DSN : ODBC_USER_DSN);
  char buf[1024] = {};
  SQLGetPrivateProfileString(name.c_str(), "Description", "", buf, sizeof buf, "ODBC.INI");
  SQLSetConfigMode(ODBC_BOTH_DSN);
  return buf;
}
}  // namespace

std::vector<DataSourceInfo> ListDataSources() {
  std::vector<DataSourceInfo> out;
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return out;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  for (const bool system : {false, true}) {
    SQLUSMALLINT direction = system ? SQL_FETCH_FIRST_SYSTEM : SQL_FETCH_FIRST_USER;
    for (;;) {
      SQLCHAR name[SQL_MAX_DSN_LENGTH * 4 + 1] = {};
      SQLCHAR driver[512] = {};
      SQLSMALLINT nameLen = 0;
      SQLSMALLINT driverLen = 0;
      const SQLRETURN rc =
          SQLDataSources(env, direction, name, sizeof name, &nameLen, driver, sizeof driver, &driverLen);
      if (!SQL_SUCCEEDED(rc)) break;
      direction = SQL_FETCH_NEXT;
      DataSourceInfo info;
      info.name = reinterpret_cast<const char*>(name);
      info.driver = reinterpret_cast<const char*>(driver);
      info.system = system;
      info.description = DescriptionOf(system, info.name);
      out.push_back(std::move(info));
    }
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return out;
}

bool RemoveDataSource(const DataSourceInfo& source) {
  return ConfigDataSource(source.system ? kRemoveSysDsn : kRemoveDsn, source.driver,
                          MakeAttributes({{"DSN", source.name}}));
}
}  // namespace plat::odbc

namespace plat::odbc {
bool CheckDataSource(const std::string& name, const std::string& table, long long& rows, std::string& error) {
  rows = 0;
  const std::optional<std::string> utf8Table = cp932::ToUtf8(table);
  if (!IsValidDataSourceName(name) || !utf8Table) {
    error = "invalid data source or table name";
    return false;
  }
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  bool connected = false;
  bool ok = false;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    error = "the driver manager cannot start";
    return false;
  }
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    error = DiagnosticText(SQL_HANDLE_ENV, env);
  } else {
    // The name holds none of ";{}=", so it is one attribute of the connection string.
    std::string in = "DSN=" + name + ";";
    SQLCHAR out[1024] = {};
    SQLSMALLINT outLen = 0;
    connected = SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, out,
                                               sizeof out, &outLen, SQL_DRIVER_NOPROMPT));
    if (!connected) {
      error = DiagnosticText(SQL_HANDLE_DBC, dbc);
    } else if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
      error = DiagnosticText(SQL_HANDLE_DBC, dbc);
    } else {
      std::string sql = "SELECT COUNT(*) FROM " + QuoteName(*utf8Table);
      SQLBIGINT count = 0;
      SQLLEN indicator = 0;
      ok = SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)) &&
           SQL_SUCCEEDED(SQLFetch(stmt)) &&
           SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SBIGINT, &count, sizeof count, &indicator));
      if (ok) rows = static_cast<long long>(count);
      else error = DiagnosticText(SQL_HANDLE_STMT, stmt);
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
  }
  if (connected) SQLDisconnect(dbc);
  if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  if (!ok && error.empty()) error = "the data source cannot be opened";
  return ok;
}

void DataSourceSnapshot::Take(bool system, const std::string& name) {
  Discard();
  m_taken = true;
  m_system = system;
  m_name = name;
  m_entry.clear();
  m_database.clear();
  m_existed = DataSourceExists(system, name);
  if (!m_existed) return;
  ConfigModeScope mode(system);
  m_entry = ReadEntry(name);
  m_database = ValueOf(m_entry, "Database");
  if (m_database.empty()) return;
  const std::string kept = m_database + ".kept-" + std::to_string(::getpid());
  ::unlink(kept.c_str());
  if (::link(m_database.c_str(), kept.c_str()) == 0) m_kept = kept;
}

bool DataSourceSnapshot::Restore() {
  if (!m_taken) return true;
  const bool exists = DataSourceExists(m_system, m_name);
  ConfigModeScope mode(m_system);
  const std::vector<std::pair<std::string, std::string>> now = exists ? ReadEntry(m_name) : decltype(m_entry)();
  // The database the entry names now, when this change made it.
  const std::string current = ValueOf(now, "Database");
  bool ok = true;
  if (!m_existed) {
    if (exists) ok = SQLRemoveDSNFromIni(m_name.c_str()) != 0;
    if (!current.empty()) ::unlink(current.c_str());
  } else {
    if (!exists || now != m_entry) {
      ok = SQLWritePrivateProfileString(m_name.c_str(), nullptr, nullptr, kOdbcIni) != 0;
      for (const auto& [key, value] : m_entry)
        ok = SQLWritePrivateProfileString(m_name.c_str(), key.c_str(), value.c_str(), kOdbcIni) != 0 && ok;
    }
    // (A rename between two links of one file does nothing: the second name is dropped after.)
    if (!m_kept.empty()) ::rename(m_kept.c_str(), m_database.c_str());
    if (!current.empty() && current != m_database) ::unlink(current.c_str());
  }
  Discard();
  return ok;
}

void DataSourceSnapshot::Discard() {
  if (!m_kept.empty()) ::unlink(m_kept.c_str());
  m_kept.clear();
  m_taken = false;
}
}  // namespace plat::odbc
