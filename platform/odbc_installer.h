#pragma once
// The ODBC installer (unixODBC's libodbcinst) as the database catalog uses it: data sources of
// the text driver are added and removed with SQLConfigDataSource, which hands the request to
// the driver's setup library named in odbcinst.ini.
#include <string>
#include <utility>
#include <vector>

namespace plat::odbc {
// The driver name the catalog registers its data sources with (the setup scripts register it
// in odbcinst.ini).
constexpr const char* kTextDriverName = "Varnel Text Driver (*.txt; *.csv)";

// Request codes of SQLConfigDataSource.
enum Request : unsigned short {
  kAddDsn = 1,
  kRemoveDsn = 3,
  kAddSysDsn = 4,
  kRemoveSysDsn = 6,
};

// "KEY=value\0KEY=value\0\0" from the pairs in order.
std::string MakeAttributes(const std::vector<std::pair<std::string, std::string>>& pairs);

// SQLConfigDataSource without a window. On failure, ErrorText() tells why.
bool ConfigDataSource(Request request, const std::string& driver, const std::string& attributes);
// The installer's messages of the last failed call, one per line ("" when none).
std::string ErrorText();

// True when odbcinst.ini lists the driver (SQLGetInstalledDrivers). It resets the installer's
// messages: take ErrorText() first.
bool DriverInstalled(const std::string& driver);

// True when the user (system == false) or system odbc.ini holds a data source of that name.
bool DataSourceExists(bool system, const std::string& name);

// One data source of the user or system odbc.ini, as the driver manager lists it.
struct DataSourceInfo {
  std::string name;
  std::string driver;
  std::string description;
  bool system = false;
};
// The user data sources, then the system ones (SQLDataSources; the description from odbc.ini).
std::vector<DataSourceInfo> ListDataSources();
// Removes a data source of the user or system odbc.ini through its driver's setup library.
bool RemoveDataSource(const DataSourceInfo& source);

// A table or column name quoted for SQL ("a""b" for a"b): names are never pasted in unquoted.
inline std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Connects to a data source through the driver manager, as a client would, and counts the rows
// of one of its tables (code page 932 name). False with the driver manager's or the driver's
// message in error.
bool CheckDataSource(const std::string& name, const std::string& table, long long& rows, std::string& error);

// A data source as it was before a change (its odbc.ini entry, and its database file kept under
// a second name), to put back when a later step of the change fails.
class DataSourceSnapshot {
 public:
  DataSourceSnapshot() = default;
  ~DataSourceSnapshot() { Discard(); }
  DataSourceSnapshot(const DataSourceSnapshot&) = delete;
  DataSourceSnapshot& operator=(const DataSourceSnapshot&) = delete;

  void Take(bool system, const std::string& name);
  // Puts the entry and the database back; a data source that did not exist is removed with its
  // database. False when odbc.ini could not be written.
  bool Restore();
  // The change stands: the kept database copy goes.
  void Discard();

 private:
  bool m_taken = false;
  bool m_system = false;
  bool m_existed = false;
  std::string m_name;
  std::vector<std::pair<std::string, std::string>> m_entry;
  std::string m_database;  // the entry's database file (operating-system path)
  std::string m_kept;      // its second name, "" when there was no file
};

// Characters ODBC refuses in a data source name: "[]{}(),;?*=!@\".
constexpr const char* kInvalidDsnChars = "[]{}(),;?*=!@\\";
// A name ODBC accepts: not empty, none of kInvalidDsnChars, no control character.
bool IsValidDataSourceName(const std::string& name);
}  // namespace plat::odbc
