#include "platform/odbc_installer.h"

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
}  // namespace plat::odbc
