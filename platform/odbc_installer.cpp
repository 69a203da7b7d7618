/*
 * Wraps the ODBC installer and driver manager for the catalog: it builds attribute lists and sends
 * add and remove requests to the text driver's setup library, lists data sources, connects to one
 * to count a table's rows, checks names and numeric fields, and snapshots a data source to roll a
 * change back. Names arrive in code page 932 and go to odbc.ini in UTF-8, and an entry still
 * stored under its code page 932 bytes is looked for beside the UTF-8 one. Each helper that reads
 * odbc.ini sets the user or system config mode and puts it back to both afterwards. ErrorText must
 * be taken right after a failed call, before DriverInstalled clears the messages.
 */
#include "platform/odbc_installer.h"

#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/cp932.h"

namespace plat::odbc {
// Each pair becomes "key=value" plus a zero byte, and one more zero ends the list: {{"DSN","a"}}
// gives "DSN=a\0\0", 7 bytes, and no pairs give a single zero byte.
std::string MakeAttributes(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    out += key;
    out += '=';
    out += value;
    // The zero bytes stay inside the std::string, and callers pass c_str(), which the installer
    // reads up to the double zero.
    out += '\0';
  }
  out += '\0';
  return out;
}

bool ConfigDataSource(Request request, const std::string& driver, const std::string& attributes) {
  // A null parent window means no dialog is shown; any nonzero BOOL counts as success.
  return SQLConfigDataSource(nullptr, request, driver.c_str(), attributes.c_str()) != 0;
}

std::string ErrorText() {
  // The setup library's own words come last and say most: they go first, all on one line.
  std::vector<std::string> messages;
  // Reads at most 8 installer error records and stops at the first index that returns no record.
  for (WORD i = 1; i <= 8; ++i) {
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    WORD len = 0;
    const SQLRETURN rc = SQLInstallerError(i, &code, message, sizeof message, &len);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    // A record with an empty message is still kept, as its numeric code.
    messages.push_back(message[0] ? message : ("installer error " + std::to_string(code)));
  }
  std::string text;
  // Joined from last to first: records "A" then "B" give "B; A".
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) text += (text.empty() ? "" : "; ") + *it;
  return text;
}

bool DriverInstalled(const std::string& driver) {
  std::vector<char> buf(65536);
  WORD len = 0;
  // One byte less than the buffer is offered, so a zero always follows the list.
  if (!SQLGetInstalledDrivers(buf.data(), static_cast<WORD>(buf.size() - 1), &len)) return false;
  // A list of names, each ended by a zero byte.
  for (std::size_t i = 0; i < len && i < buf.size() && buf[i];) {
    const char* name = buf.data() + i;
    if (strcasecmp(name, driver.c_str()) == 0) return true;
    i += std::strlen(name) + 1;
  }
  return false;
}

namespace {
// True when the odbc.ini of the mode holds the section, its name compared as bytes with ASCII
// letters folded (as the driver manager finds a data source).
bool SectionExists(bool system, const std::string& section) {
  // An empty section is never looked up; LegacyEntryName gives "" for ASCII names, so those checks
  // end here.
  if (section.empty()) return false;
  SQLSetConfigMode(system ? ODBC_SYSTEM_DSN : ODBC_USER_DSN);
  std::vector<char> buf(65536);
  // A null section and key make the call list every section name of the file.
  const int len = SQLGetPrivateProfileString(nullptr, nullptr, "", buf.data(), static_cast<int>(buf.size()), "ODBC.INI");
  SQLSetConfigMode(ODBC_BOTH_DSN);
  // A list of names, each ended by a zero byte.
  for (int i = 0; i < len && buf[static_cast<std::size_t>(i)];) {
    const char* name = buf.data() + i;
    if (strcasecmp(name, section.c_str()) == 0) return true;
    i += static_cast<int>(std::strlen(name)) + 1;
  }
  return false;
}
}  // namespace

bool DataSourceExists(bool system, const std::string& name) {
  // For an ASCII name the legacy name is "", so only the UTF-8 entry is checked.
  return SectionExists(system, ToOdbcText(name)) || SectionExists(system, LegacyEntryName(name));
}

std::string ToOdbcText(const std::string& cp932) {
  // A text that is not valid code page 932 still converts, lossily, so a string is always
  // returned.
  if (std::optional<std::string> utf8 = cp932::ToUtf8(cp932)) return *utf8;
  return cp932::ToUtf8Lossy(cp932);
}

std::string FromOdbcText(const std::string& listed) {
  // A listed name that does not convert from UTF-8 is taken as raw code page 932 bytes of a legacy
  // entry and returned unchanged.
  if (std::optional<std::string> text = cp932::FromUtf8(listed)) return *text;
  return listed;
}

// "abc" converts to itself and gives ""; a name holding kanji converts to other bytes and gives
// the name itself.
std::string LegacyEntryName(const std::string& name) { return ToOdbcText(name) == name ? std::string() : name; }

std::string RefusedDataSourceChar(const std::string& name) {
  // Steps a whole character at a time, so the trail byte of a double-byte character is never
  // tested on its own.
  for (std::size_t i = 0; i < name.size(); i += cp932::CharLen(name, i)) {
    if (cp932::CharLen(name, i) != 1) continue;
    const auto c = static_cast<unsigned char>(name[i]);
    // The refused character is returned as a one-byte string, for example "[" for "a[b".
    if (c < 0x20 || c == 0x7F || std::strchr(kInvalidDsnChars, c)) return name.substr(i, 1);
  }
  return "";
}

bool IsValidDataSourceName(const std::string& name) {
  if (name.empty() || !RefusedDataSourceChar(name).empty()) return false;
  const std::optional<std::string> utf8 = cp932::ToUtf8(name);
  // The limit counts UTF-8 bytes: a kanji takes 3, so 10 kanji (30 bytes) pass and 11 (33) fail.
  return utf8 && utf8->size() <= kMaxDsnBytes;
}

std::string TextDataSourceAttributes(const std::string& name, const std::string& description,
                                     const std::string& folder, const std::string& extensions) {
  // EXTENSIONS is passed through unconverted, while the other three values are sent in UTF-8.
  return MakeAttributes({{"DSN", ToOdbcText(name)},
                         {"DESCRIPTION", ToOdbcText(description)},
                         {"DEFAULTDIR", ToOdbcText(folder)},
                         {"EXTENSIONS", extensions}});
}

bool AddTextDataSource(bool system, const std::string& name, const std::string& attributes) {
  // The legacy entry is touched only after the add succeeded, so a failed add leaves both entries
  // as they were.
  if (!ConfigDataSource(system ? kAddSysDsn : kAddDsn, kTextDriverName, attributes)) return false;
  // The entry an earlier version wrote in code page 932 names the same data source: it goes.
  const std::string legacy = LegacyEntryName(name);
  // A failure to remove the legacy entry is ignored: the add itself already succeeded.
  if (SectionExists(system, legacy))
    ConfigDataSource(system ? kRemoveSysDsn : kRemoveDsn, kTextDriverName, MakeAttributes({{"DSN", legacy}}));
  return true;
}

bool RemoveTextDataSource(bool system, const std::string& name) {
  const auto request = system ? kRemoveSysDsn : kRemoveDsn;
  const std::string utf8 = ToOdbcText(name), legacy = LegacyEntryName(name);
  // This is tested before any removal, since removing the UTF-8 entry could change what the
  // listing shows.
  const bool hasLegacy = SectionExists(system, legacy);
  bool ok = true;
  // Without any entry the installer tells that there is no such data source.
  if (SectionExists(system, utf8) || !hasLegacy)
    ok = ConfigDataSource(request, kTextDriverName, MakeAttributes({{"DSN", utf8}}));
  // Both removals run even when the first fails, and either failure makes the result false.
  if (hasLegacy) ok = ConfigDataSource(request, kTextDriverName, MakeAttributes({{"DSN", legacy}})) && ok;
  return ok;
}

ColumnKind ColumnKindOf(const std::string& schemaType) {
  // Matched case-insensitively, so "Currency" gives Real; any other type, or an empty one, is
  // Text.
  static const std::pair<const char*, ColumnKind> kKinds[] = {
      {"integer", ColumnKind::Integer}, {"long", ColumnKind::Integer},  {"short", ColumnKind::Integer},
      {"byte", ColumnKind::Integer},    {"float", ColumnKind::Real},    {"double", ColumnKind::Real},
      {"single", ColumnKind::Real},     {"currency", ColumnKind::Real},
  };
  for (const auto& [name, kind] : kKinds) {
    if (strcasecmp(schemaType.c_str(), name) == 0) return kind;
  }
  return ColumnKind::Text;
}

namespace {
std::string TrimBlanks(const std::string& s) {
  // Only spaces and tabs are trimmed; an all-blank field gives "".
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}
}  // namespace

bool ReadInteger(const std::string& field, long long& value) {
  const std::string text = TrimBlanks(field);
  // digits is the index of the first digit: 1 after a sign, otherwise 0.
  const std::size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  // Rejects "", a lone "+" and anything holding a non-digit after the sign, such as "1.0" or "1
  // 2".
  if (digits == text.size() || text.find_first_not_of("0123456789", digits) != std::string::npos) return false;
  // errno is cleared so that an out-of-range value such as "99999999999999999999" is caught by
  // strtoll's ERANGE.
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end == text.c_str() + text.size();
}

bool ReadReal(const std::string& field, double& value) {
  const std::string text = TrimBlanks(field);
  // Decimal notation only: no hexadecimal, infinity or NaN.
  if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size();
}

bool IsNumberOfKind(ColumnKind kind, const std::string& field) {
  long long i = 0;
  double d = 0;
  switch (kind) {
    case ColumnKind::Integer:
      return ReadInteger(field, i);
    case ColumnKind::Real:
      return ReadReal(field, d);
    case ColumnKind::Text:
      break;
  }
  // A Text column takes any field, blank or not.
  return true;
}

namespace {
constexpr const char* kOdbcIni = "ODBC.INI";

// The installer's reads and writes of odbc.ini in one mode (user or system), the mode put back
// to both afterwards.
class ConfigModeScope {
 public:
  // Copying is deleted so that each scope resets the mode exactly once, in its destructor.
  explicit ConfigModeScope(bool system) { SQLSetConfigMode(system ? ODBC_SYSTEM_DSN : ODBC_USER_DSN); }
  ~ConfigModeScope() { SQLSetConfigMode(ODBC_BOTH_DSN); }
  ConfigModeScope(const ConfigModeScope&) = delete;
  ConfigModeScope& operator=(const ConfigModeScope&) = delete;
};

std::string ProfileString(const char* section, const char* key) {
  std::vector<char> buf(65536);
  const int len = SQLGetPrivateProfileString(section, key, "", buf.data(), static_cast<int>(buf.size()), kOdbcIni);
  // A failing or empty read gives "" rather than using a negative length.
  return std::string(buf.data(), len > 0 ? static_cast<std::size_t>(len) : 0);
}

// The driver manager's and the driver's messages of a handle, one per line.
std::string DiagnosticText(SQLSMALLINT type, SQLHANDLE handle) {
  std::string text;
  // Gathers up to 8 diagnostic records, keeping only the message text and dropping the SQLSTATE
  // and native code.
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
  // A null key returns the section's key names, each followed by a zero byte.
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
    // The first key that matches case-insensitively wins; a missing key gives "".
    if (strcasecmp(name.c_str(), key) == 0) return value;
  }
  return "";
}

std::string DescriptionOf(bool system, const std::string& name) {
  // The mode is set for this one read and put back straight after; a description longer than the
  // buffer comes back cut short.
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
  // ODBC 3 behaviour has to be declared on the environment before it is used to list data sources.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  for (const bool system : {false, true}) {
    // Each pass starts at its own first entry, user or system, and then moves on with
    // SQL_FETCH_NEXT until the listing stops succeeding.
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
      // entryName keeps the bytes exactly as listed, so removing the source later names the very
      // section found here.
      info.entryName = reinterpret_cast<const char*>(name);
      info.name = FromOdbcText(info.entryName);
      info.driver = reinterpret_cast<const char*>(driver);
      info.system = system;
      info.description = FromOdbcText(DescriptionOf(system, info.entryName));
      out.push_back(std::move(info));
    }
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return out;
}

bool RemoveDataSource(const DataSourceInfo& source) {
  // An info with no entryName is taken to be named in UTF-8, so its name is converted.
  const std::string entry = source.entryName.empty() ? ToOdbcText(source.name) : source.entryName;
  return ConfigDataSource(source.system ? kRemoveSysDsn : kRemoveDsn, source.driver, MakeAttributes({{"DSN", entry}}));
}
}  // namespace plat::odbc

namespace plat::odbc {
bool CheckDataSource(const std::string& name, const std::string& table, long long& rows, std::string& error) {
  rows = 0;
  const std::optional<std::string> utf8Table = cp932::ToUtf8(table);
  // Names are checked before any handle is allocated, so a bad name needs no cleanup.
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
    std::string in = "DSN=" + ToOdbcText(name) + ";";
    SQLCHAR out[1024] = {};
    SQLSMALLINT outLen = 0;
    connected = SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, out,
                                               sizeof out, &outLen, SQL_DRIVER_NOPROMPT));
    if (!connected) {
      error = DiagnosticText(SQL_HANDLE_DBC, dbc);
    } else if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
      error = DiagnosticText(SQL_HANDLE_DBC, dbc);
    } else {
      // The table name is quoted in UTF-8, so quotes inside it cannot end the identifier.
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
  // Handles are released in reverse order: disconnect, then the connection handle, then the
  // environment.
  if (connected) SQLDisconnect(dbc);
  if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  // Covers failures that left no diagnostic records.
  if (!ok && error.empty()) error = "the data source cannot be opened";
  return ok;
}

void DataSourceSnapshot::Take(bool system, const std::string& name) {
  // Removes the links of a previous snapshot first, so only this one's copies remain.
  Discard();
  m_taken = true;
  m_system = system;
  m_sections.clear();
  // The entry in UTF-8, and the one an earlier version wrote in code page 932.
  for (const std::string& section : {ToOdbcText(name), LegacyEntryName(name)}) {
    // An ASCII name has no legacy section; that slot is skipped.
    if (section.empty()) continue;
    Section s;
    s.name = section;
    s.existed = SectionExists(system, section);
    if (s.existed) {
      // The scope covers only the reads, because SectionExists sets and resets the mode itself.
      ConfigModeScope mode(system);
      s.entry = ReadEntry(section);
      s.database = ValueOf(s.entry, "Database");
    }
    if (!s.database.empty()) {
      // For example "/data/x.db" is kept as "/data/x.db.kept-1234"; a leftover of that name is
      // removed first so the link can be made.
      const std::string kept = s.database + ".kept-" + std::to_string(::getpid());
      ::unlink(kept.c_str());
      // A hard link, not a copy: the old file stays reachable under the second name when the
      // database path is later given a new file; kept stays "" when linking fails.
      if (::link(s.database.c_str(), kept.c_str()) == 0) s.kept = kept;
    }
    m_sections.push_back(std::move(s));
  }
}

bool DataSourceSnapshot::Restore() {
  // With no snapshot there is nothing to put back, and that counts as success.
  if (!m_taken) return true;
  bool ok = true;
  for (const Section& s : m_sections) {
    // Checked before the mode scope opens, since SectionExists ends by setting the mode back to
    // both.
    const bool exists = SectionExists(m_system, s.name);
    ConfigModeScope mode(m_system);
    const std::vector<std::pair<std::string, std::string>> now = exists ? ReadEntry(s.name) : decltype(s.entry)();
    // The database the entry names now, when this change made it.
    const std::string current = ValueOf(now, "Database");
    if (!s.existed) {
      // The section did not exist before, so the one the change made is removed along with the
      // database it names.
      if (exists) ok = SQLRemoveDSNFromIni(s.name.c_str()) != 0 && ok;
      if (!current.empty()) ::unlink(current.c_str());
      continue;
    }
    if (!exists || now != s.entry) {
      // A null key deletes the whole section, and the keys are then written back in their old
      // order.
      ok = SQLWritePrivateProfileString(s.name.c_str(), nullptr, nullptr, kOdbcIni) != 0 && ok;
      for (const auto& [key, value] : s.entry)
        ok = SQLWritePrivateProfileString(s.name.c_str(), key.c_str(), value.c_str(), kOdbcIni) != 0 && ok;
    }
    // (A rename between two links of one file does nothing: the second name is dropped after.)
    if (!s.kept.empty()) ::rename(s.kept.c_str(), s.database.c_str());
    // A database the changed entry named at some other path is deleted, while the restored one
    // stays.
    if (!current.empty() && current != s.database) ::unlink(current.c_str());
  }
  // Discard also drops the snapshot, so a second Restore does nothing.
  Discard();
  return ok;
}

void DataSourceSnapshot::Discard() {
  for (Section& s : m_sections) {
    // Deleting only the second name leaves the database itself at its own path.
    if (!s.kept.empty()) ::unlink(s.kept.c_str());
    // Clearing kept makes a second Discard, such as the one in the destructor, do nothing.
    s.kept.clear();
  }
  m_taken = false;
}
}  // namespace plat::odbc
