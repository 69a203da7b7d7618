#include "platform/odbc_installer.h"

#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <strings.h>

#include <cstring>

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
