#include "platform/odbc_text_setup/text_database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/cp932.h"
#include "platform/private_profile.h"
#include "platform/settings_paths.h"

namespace textdb {
namespace {
namespace fs = std::filesystem;

struct Column {
  std::string name;  // code page 932
  std::string type;  // SQLite type
};

struct TableLayout {
  char delimiter = ',';
  bool csvQuotes = true;
  bool header = false;
  std::vector<Column> columns;
};

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

std::string SqliteType(const std::string& textType) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"integer", "INTEGER"}, {"long", "INTEGER"}, {"short", "INTEGER"}, {"byte", "INTEGER"},
      {"float", "REAL"},      {"double", "REAL"},  {"single", "REAL"},   {"currency", "REAL"},
  };
  for (const auto& [name, type] : kTypes) {
    if (plat::cp932::EqualsNoCase(textType, name)) return type;
  }
  return "TEXT";
}

// A Schema.ini column: "<name> <type> [Width <n>]", the name in double quotes when it holds blanks.
bool ParseColumn(const std::string& text, Column& out) {
  std::string rest = Trim(text);
  auto lastToken = [&rest]() {
    const std::size_t cut = rest.find_last_of(" \t");
    std::string token = cut == std::string::npos ? rest : rest.substr(cut + 1);
    rest = cut == std::string::npos ? std::string() : Trim(rest.substr(0, cut));
    return token;
  };
  std::string type = lastToken();
  if (!type.empty() && type.find_first_not_of("0123456789") == std::string::npos) {
    std::string width = lastToken();
    if (!plat::cp932::EqualsNoCase(width, "Width")) return false;
    type = lastToken();
  }
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  if (rest.empty() || type.empty()) return false;
  out.name = rest;
  out.type = SqliteType(type);
  return true;
}

std::vector<std::string> SplitFields(const std::string& line, const TableLayout& layout) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (layout.csvQuotes && c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == layout.delimiter && !quoted) {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

// Reads a table file a line at a time, without its line ends (CR LF, CR CR LF or LF); empty
// lines are skipped. The file is never held in memory whole.
class LineReader {
 public:
  explicit LineReader(const fs::path& file) : in_(file, std::ios::binary) {}
  bool ok() const { return static_cast<bool>(in_) || in_.eof(); }
  bool failed() const { return in_.bad(); }
  bool Next(std::string& line) {
    while (std::getline(in_, line)) {
      while (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) return true;
    }
    return false;
  }

 private:
  std::ifstream in_;
};

TableLayout ReadLayout(const plat::IniFile& schema, const std::string& table) {
  TableLayout layout;
  const std::string format = schema.GetString(table, "Format");
  if (plat::cp932::EqualsNoCase(format, "TabDelimited")) {
    layout.delimiter = '\t';
    layout.csvQuotes = false;
  } else if (format.size() == 12 && plat::cp932::EqualsNoCase(format.substr(0, 10), "Delimited(") && format[11] == ')') {
    layout.delimiter = format[10];
  }
  layout.header = plat::cp932::EqualsNoCase(schema.GetString(table, "ColNameHeader"), "True");
  for (int n = 1;; ++n) {
    std::optional<std::string> text = schema.Get(table, "Col" + std::to_string(n));
    Column column;
    if (!text || !ParseColumn(*text, column)) break;
    layout.columns.push_back(column);
  }
  return layout;
}

std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Column names made unique ignoring ASCII case, as SQLite compares them.
void MakeNamesUnique(std::vector<Column>& columns) {
  std::set<std::string> seen;
  for (Column& c : columns) {
    std::string name = c.name;
    for (int n = 2; seen.count(plat::cp932::ToLower(name)); ++n) name = c.name + "_" + std::to_string(n);
    c.name = name;
    seen.insert(plat::cp932::ToLower(name));
  }
}

class Database {
 public:
  ~Database() {
    if (m_db) sqlite3_close(m_db);
  }
  bool Open(const std::string& path) { return sqlite3_open(path.c_str(), &m_db) == SQLITE_OK; }
  bool Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  sqlite3* Handle() const { return m_db; }
  std::string Error() const { return m_db ? sqlite3_errmsg(m_db) : "out of memory"; }
  bool Close() {
    const bool ok = sqlite3_close(m_db) == SQLITE_OK;
    m_db = nullptr;
    return ok;
  }

 private:
  sqlite3* m_db = nullptr;
};

bool AddTable(Database& db, const std::string& table, const fs::path& file, const plat::IniFile& schema,
              std::string& error) {
  TableLayout layout = ReadLayout(schema, table);
  LineReader reader(file);
  if (!reader.ok()) {
    error = "cannot read " + file.string();
    return false;
  }
  std::string line;
  bool pending = reader.Next(line);  // the first data line, once the header is taken
  if (layout.header && pending) {
    if (layout.columns.empty()) {
      for (const std::string& name : SplitFields(line, layout)) layout.columns.push_back({name, "TEXT"});
    }
    pending = reader.Next(line);
  }
  if (layout.columns.empty()) {
    // No column is named: as many as the widest line has, found in a pass of its own.
    std::size_t widest = 1;
    LineReader count(file);
    std::string each;
    bool skipHeader = layout.header;
    while (count.Next(each)) {
      if (skipHeader) {
        skipHeader = false;
        continue;
      }
      widest = std::max(widest, SplitFields(each, layout).size());
    }
    for (std::size_t i = 1; i <= widest; ++i) layout.columns.push_back({"F" + std::to_string(i), "TEXT"});
  }
  for (Column& c : layout.columns) {
    if (c.name.empty()) c.name = "F";
  }
  MakeNamesUnique(layout.columns);

  std::string create = "CREATE TABLE " + QuoteName(table) + " (";
  std::string insert = "INSERT INTO " + QuoteName(table) + " VALUES (";
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    create += (i ? ", " : "") + QuoteName(layout.columns[i].name) + " " + layout.columns[i].type;
    insert += i ? ", ?" : "?";
  }
  if (!db.Exec(create + ")")) {
    error = "cannot create table " + table + ": " + db.Error();
    return false;
  }
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.Handle(), (insert + ")").c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    error = db.Error();
    return false;
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  for (; pending; pending = reader.Next(line)) {
    const std::vector<std::string> fields = SplitFields(line, layout);
    sqlite3_reset(stmt.get());
    sqlite3_clear_bindings(stmt.get());
    for (std::size_t i = 0; i < layout.columns.size() && i < fields.size(); ++i) {
      if (fields[i].empty()) continue;  // NULL
      sqlite3_bind_text(stmt.get(), static_cast<int>(i + 1), fields[i].data(), static_cast<int>(fields[i].size()),
                        SQLITE_TRANSIENT);
    }
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
      error = "cannot insert into " + table + ": " + db.Error();
      return false;
    }
  }
  if (reader.failed()) {
    error = "cannot read " + file.string();
    return false;
  }
  return true;
}

std::vector<std::string> SplitExtensions(const std::string& extensions) {
  std::vector<std::string> out;
  std::string current;
  for (char c : extensions + ",") {
    if (c == ',' || c == ';' || c == ' ') {
      if (current.size() > 2 && current.compare(0, 2, "*.") == 0) current.erase(0, 2);
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return out;
}

bool HasExtension(const std::string& name, const std::vector<std::string>& extensions) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  for (const std::string& ext : extensions) {
    if (plat::cp932::EqualsNoCase(name.substr(dot + 1), ext)) return true;
  }
  return false;
}
}  // namespace

std::string DatabaseFolder(bool system) {
  if (!system) return plat::DataDir() + "/odbc";
  const char* sysini = std::getenv("ODBCSYSINI");
  if (sysini && *sysini) return std::string(sysini) + "/varnel-text-databases";
  return "/var/lib/varnel/odbc";
}

std::string DatabasePath(bool system, const std::string& dsn) {
  std::string name;
  for (unsigned char c : dsn) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      name += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 15];
    }
  }
  return DatabaseFolder(system) + "/" + name + ".sqlite3";
}

bool BuildDatabase(const std::string& folder, const std::string& extensions, const std::string& dbPath,
                   std::string& error) {
  std::optional<std::string> osFolder = plat::cp932::ToUtf8(folder);
  if (!osFolder || osFolder->empty()) {
    error = "invalid folder";
    return false;
  }
  for (char& c : *osFolder) {
    if (c == '\\') c = '/';
  }
  std::error_code ec;
  if (!fs::is_directory(*osFolder, ec)) {
    error = "no folder " + *osFolder;
    return false;
  }
  const fs::path target(dbPath);
  fs::create_directories(target.parent_path(), ec);
  std::string tmpl = dbPath + ".XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    error = "cannot create " + dbPath;
    return false;
  }
  ::fchmod(fd, 0644);
  ::close(fd);
  const std::string temp = tmpl;
  auto fail = [&](const std::string& why) {
    error = why;
    ::unlink(temp.c_str());
    return false;
  };

  plat::IniFile schema;
  schema.Load(folder + "/Schema.ini");
  const std::vector<std::string> wanted = SplitExtensions(extensions.empty() ? "txt,csv,tab,asc" : extensions);
  Database db;
  if (!db.Open(temp) || !db.Exec("BEGIN")) return fail("cannot open " + temp);
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(*osFolder, ec)) {
    if (entry.is_regular_file(ec)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    // Tables are named in code page 932, as Schema.ini names them.
    std::optional<std::string> table = plat::cp932::FromUtf8(file.filename().string());
    if (!table || !HasExtension(*table, wanted)) continue;
    std::string why;
    if (!AddTable(db, *table, file, schema, why)) return fail(why);
  }
  if (!db.Exec("COMMIT")) return fail("cannot write " + temp + ": " + db.Error());
  if (!db.Close()) return fail("cannot close " + temp);
  if (::rename(temp.c_str(), dbPath.c_str()) != 0) return fail("cannot replace " + dbPath);
  return true;
}
}  // namespace textdb
