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
// The installer's messages of the last failed call on one line, the last (the setup library's
// own) first ("" when none).
std::string ErrorText();

// True when odbcinst.ini lists the driver (SQLGetInstalledDrivers). It resets the installer's
// messages: take ErrorText() first.
bool DriverInstalled(const std::string& driver);

// True when the user (system == false) or system odbc.ini holds a data source of that name (code
// page 932), in UTF-8 or as an earlier version wrote it.
bool DataSourceExists(bool system, const std::string& name);

// One data source of the user or system odbc.ini, as the driver manager lists it.
struct DataSourceInfo {
  std::string name;  // code page 932 (FromOdbcText)
  std::string driver;
  std::string description;
  bool system = false;
  std::string entryName = {};  // the odbc.ini section as it stands ("": name in UTF-8)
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

  // name in code page 932: its UTF-8 entry and an entry an earlier version wrote are both kept.
  void Take(bool system, const std::string& name);
  // Puts the entries and the databases back; a data source that did not exist is removed with its
  // database. False when odbc.ini could not be written.
  bool Restore();
  // The change stands: the kept database copy goes.
  void Discard();

 private:
  // One odbc.ini section of the data source as it was.
  struct Section {
    std::string name;
    bool existed = false;
    std::vector<std::pair<std::string, std::string>> entry;
    std::string database;  // the entry's database file (operating-system path)
    std::string kept;      // its second name, "" when there was no file
  };
  bool m_taken = false;
  bool m_system = false;
  std::vector<Section> m_sections;
};

// Characters ODBC refuses in a data source name: "[]{}(),;?*=!@\".
constexpr const char* kInvalidDsnChars = "[]{}(),;?*=!@\\";
// The longest data source name unixODBC takes, in bytes of UTF-8 as odbc.ini holds it
// (SQL_MAX_DSN_LENGTH): 10 kanji.
constexpr std::size_t kMaxDsnBytes = 32;
// A name ODBC accepts (code page 932): not empty, none of kInvalidDsnChars as a character of its
// own (a trail byte 0x5C is no backslash: odbc.ini holds the name in UTF-8), no control
// character, a code page 932 text, and no longer than kMaxDsnBytes in UTF-8.
bool IsValidDataSourceName(const std::string& name);
// The first character of name that ODBC refuses ("" when none, or when name is empty).
std::string RefusedDataSourceChar(const std::string& name);

// odbc.ini and the driver manager take text in UTF-8, as unixODBC's clients pass it (isql, pyodbc):
// a data source's name, description and folder go there converted from code page 932.
std::string ToOdbcText(const std::string& cp932);
// A name listed by the driver manager, as code page 932: UTF-8 converted, and an entry that an
// earlier version wrote in code page 932 bytes as it stands.
std::string FromOdbcText(const std::string& listed);
// The section an earlier version wrote for name (its code page 932 bytes), "" when those bytes
// are the UTF-8 name too (ASCII).
std::string LegacyEntryName(const std::string& name);

// The attributes that add a data source of the text driver (code page 932 values, sent in UTF-8).
std::string TextDataSourceAttributes(const std::string& name, const std::string& description,
                                     const std::string& folder, const std::string& extensions);
// Adds or replaces a user or system data source of the text driver from those attributes, then
// removes an entry of the same name an earlier version wrote in code page 932.
bool AddTextDataSource(bool system, const std::string& name, const std::string& attributes);
// Removes a user or system data source of the text driver by its name (code page 932), and an
// entry an earlier version wrote for it; false when there was none or one could not be removed.
bool RemoveTextDataSource(bool system, const std::string& name);

// How the text driver reads the columns of a Schema.ini type.
enum class ColumnKind { Text, Integer, Real };
ColumnKind ColumnKindOf(const std::string& schemaType);
// The number a field of an Integer or Real column holds, blanks around it allowed; false when it
// holds none (the data source then holds NULL, as the text driver reads it).
bool ReadInteger(const std::string& field, long long& value);
bool ReadReal(const std::string& field, double& value);
bool IsNumberOfKind(ColumnKind kind, const std::string& field);
}  // namespace plat::odbc
