#include "platform/odbc_text_setup/text_database.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/cp932.h"
#include "platform/odbc_installer.h"
#include "platform/private_profile.h"
#include "platform/settings_paths.h"

namespace textdb {
namespace {
namespace fs = std::filesystem;

struct Column {
  std::string name;  // code page 932 as read, UTF-8 once the table is laid out
  std::string type;  // SQLite type
  plat::odbc::ColumnKind kind = plat::odbc::ColumnKind::Text;
  std::size_t width = 0;  // Schema.ini "Width" of a text column (code page 932 bytes), 0 when none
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

// The SQLite type of a column kind; "" for a text column. An Integer column is NUMERIC: SQLite
// keeps its 64-bit integers whole and the SQLite ODBC driver describes it as SQL_DOUBLE, a type
// spreadsheets take as numbers. Of the driver's other choices, INTEGER is 32 bits wide for
// clients that fetch it as the type it reports (sizes in bytes do not fit), and BIGINT's concise
// type is the C type SQL_C_SBIGINT (-25), which spreadsheets take as text.
std::string SqliteType(plat::odbc::ColumnKind kind) {
  switch (kind) {
    case plat::odbc::ColumnKind::Integer:
      return "NUMERIC";
    case plat::odbc::ColumnKind::Real:
      return "REAL";
    case plat::odbc::ColumnKind::Text:
      break;
  }
  return "";
}

// Upper bound of the UTF-8 length of code page 932 text: ASCII stays one byte, every other
// character (double-byte or half-width katakana) takes at most three.
std::size_t Utf8LengthBound(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += plat::cp932::CharLen(text, i)) {
    n += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 3;
  }
  return n;
}

bool IsAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// The declared type of a column: text columns as VARCHAR(n), n their widest value in UTF-8
// bytes (never less than the Schema.ini width), so clients size them as the data needs.
std::string DeclaredType(const Column& c, std::size_t widest) {
  if (!c.type.empty()) return c.type;
  const std::size_t width = std::max(c.width, widest);
  return width ? "VARCHAR(" + std::to_string(width) + ")" : "TEXT";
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
  std::size_t width = 0;
  if (!type.empty() && type.find_first_not_of("0123456789") == std::string::npos) {
    width = type.size() > 9 ? 0 : std::stoul(type);
    std::string keyword = lastToken();
    if (!plat::cp932::EqualsNoCase(keyword, "Width")) return false;
    type = lastToken();
  }
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  if (rest.empty() || type.empty()) return false;
  out.name = rest;
  out.kind = plat::odbc::ColumnKindOf(type);
  out.type = SqliteType(out.kind);
  out.width = width;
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

std::string AsciiLower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Column names (UTF-8) made unique ignoring ASCII case, as SQLite compares them: a repeated name
// takes the first free "_<n>" suffix, counting on from where that name's last search stopped.
void MakeNamesUnique(std::vector<Column>& columns) {
  std::unordered_set<std::string> seen;
  std::unordered_map<std::string, int> nextSuffix;
  seen.reserve(columns.size() * 2);
  for (Column& c : columns) {
    const std::string base = AsciiLower(c.name);
    if (seen.insert(base).second) continue;
    int& n = nextSuffix.try_emplace(base, 2).first->second;
    std::string name;
    do {
      name = c.name + "_" + std::to_string(n++);
    } while (!seen.insert(AsciiLower(name)).second);
    c.name = name;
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

// A value as the database holds it: a number in a numeric column (NULL when the field holds none,
// as the text driver reads it); else UTF-8 text, where bytes that are no code page 932 text become
// the replacement character, so a client can still read and search the rest (the table file keeps
// its bytes).
void BindValue(sqlite3_stmt* stmt, int index, const Column& column, const std::string& field, std::string& utf8) {
  long long integer = 0;
  double real = 0;
  switch (column.kind) {
    case plat::odbc::ColumnKind::Integer:
      if (plat::odbc::ReadInteger(field, integer)) sqlite3_bind_int64(stmt, index, integer);
      return;
    case plat::odbc::ColumnKind::Real:
      if (plat::odbc::ReadReal(field, real)) sqlite3_bind_double(stmt, index, real);
      return;
    case plat::odbc::ColumnKind::Text:
      break;
  }
  if (IsAscii(field)) {
    sqlite3_bind_text(stmt, index, field.data(), static_cast<int>(field.size()), SQLITE_STATIC);
    return;
  }
  std::optional<std::string> text = plat::cp932::ToUtf8(field);
  utf8 = text ? std::move(*text) : plat::cp932::ToUtf8Replacing(field);
  sqlite3_bind_text(stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
}

bool AddTable(Database& db, const std::string& table, const std::string& utf8Table, const fs::path& file,
              const plat::IniFile& schema, std::string& error) {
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
      for (const std::string& name : SplitFields(line, layout)) layout.columns.push_back({name, "", {}, 0});
    }
    pending = reader.Next(line);
  }
  // A pass of its own measures the widest value of each column (and, where no column is named,
  // the widest line).
  const bool named = !layout.columns.empty();
  std::vector<std::size_t> widest(layout.columns.size(), 0);
  {
    LineReader measure(file);
    std::string each;
    bool skipHeader = layout.header;
    while (measure.Next(each)) {
      if (skipHeader) {
        skipHeader = false;
        continue;
      }
      const std::vector<std::string> fields = SplitFields(each, layout);
      if (!named && fields.size() > widest.size()) widest.resize(fields.size(), 0);
      for (std::size_t i = 0; i < fields.size() && i < widest.size(); ++i)
        widest[i] = std::max(widest[i], Utf8LengthBound(fields[i]));
    }
    if (measure.failed()) {
      error = "cannot read " + file.string();
      return false;
    }
  }
  if (!named) {
    if (widest.empty()) widest.push_back(0);
    for (std::size_t i = 1; i <= widest.size(); ++i) layout.columns.push_back({"F" + std::to_string(i), "", {}, 0});
  }
  const auto limit = static_cast<std::size_t>(sqlite3_limit(db.Handle(), SQLITE_LIMIT_COLUMN, -1));
  if (layout.columns.size() > limit) {
    error = "table " + utf8Table + " has " + std::to_string(layout.columns.size()) + " columns, more than the " +
            std::to_string(limit) + " a table can hold";
    return false;
  }
  for (Column& c : layout.columns) {
    if (c.name.empty()) c.name = "F";
    std::optional<std::string> name = plat::cp932::ToUtf8(c.name);
    if (!name) {
      error = "a column name of " + utf8Table + " is no code page 932 text";
      return false;
    }
    c.name = std::move(*name);
  }
  MakeNamesUnique(layout.columns);

  std::string create = "CREATE TABLE " + plat::odbc::QuoteName(utf8Table) + " (";
  std::string insert = "INSERT INTO " + plat::odbc::QuoteName(utf8Table) + " VALUES (";
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    create += (i ? ", " : "") + plat::odbc::QuoteName(layout.columns[i].name) + " " + DeclaredType(layout.columns[i], widest[i]);
    insert += i ? ", ?" : "?";
  }
  if (!db.Exec(create + ")")) {
    error = "cannot create table " + utf8Table + ": " + db.Error();
    return false;
  }
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.Handle(), (insert + ")").c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    error = db.Error();
    return false;
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  std::vector<std::string> converted(layout.columns.size());
  for (; pending; pending = reader.Next(line)) {
    const std::vector<std::string> fields = SplitFields(line, layout);
    sqlite3_reset(stmt.get());
    sqlite3_clear_bindings(stmt.get());
    for (std::size_t i = 0; i < layout.columns.size() && i < fields.size(); ++i) {
      if (fields[i].empty()) continue;  // NULL
      BindValue(stmt.get(), static_cast<int>(i + 1), layout.columns[i], fields[i], converted[i]);
    }
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
      error = "cannot insert into " + utf8Table + ": " + db.Error();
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

namespace {
// "VnTx": the application id of every database the library makes.
constexpr std::uint32_t kApplicationId = 0x566E5478;

// The mark of the path a database is made for (FNV-1a), SQLite's user version.
std::int32_t PathMark(const std::string& path) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : path) h = (h ^ c) * 16777619u;
  return static_cast<std::int32_t>(h);
}

std::uint32_t BigEndian32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
}  // namespace

bool IsMadeDatabase(const std::string& path) {
  // The header of a SQLite file: its magic string, the user version at 60, the application id at 68.
  unsigned char header[72];
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const ssize_t got = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0) return false;
  return BigEndian32(header + 68) == kApplicationId &&
         BigEndian32(header + 60) == static_cast<std::uint32_t>(PathMark(path));
}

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

PendingDatabase::~PendingDatabase() {
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
}

bool PendingDatabase::Commit() {
  if (m_temp.empty() || ::rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
  m_temp.clear();
  return true;
}

bool BuildDatabase(const std::string& folder, const std::string& extensions, const std::string& dbPath,
                   PendingDatabase& built, std::string& error) {
  // The folder comes as odbc.ini holds it, in UTF-8 (an earlier version's entry: code page 932).
  std::optional<std::string> cp932Folder = plat::cp932::FromUtf8(folder);
  std::optional<std::string> osFolder = cp932Folder ? std::optional<std::string>(folder) : plat::cp932::ToUtf8(folder);
  if (!cp932Folder) cp932Folder = folder;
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
  PendingDatabase pending;
  pending.m_temp = tmpl;
  pending.m_target = dbPath;

  plat::IniFile schema;
  schema.Load(*cp932Folder + "/Schema.ini");
  const std::vector<std::string> wanted = SplitExtensions(extensions.empty() ? "txt,csv,tab,asc" : extensions);
  Database db;
  // The file is new and only renamed into place once complete: no journal is needed.
  // Marked as made here for dbPath: removing a data source deletes only such a file.
  if (!db.Open(pending.m_temp) || !db.Exec("PRAGMA journal_mode=OFF") || !db.Exec("PRAGMA synchronous=OFF") ||
      !db.Exec("PRAGMA application_id=" + std::to_string(static_cast<std::int32_t>(kApplicationId))) ||
      !db.Exec("PRAGMA user_version=" + std::to_string(PathMark(dbPath))) || !db.Exec("BEGIN")) {
    error = "cannot open " + pending.m_temp;
    return false;
  }
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(*osFolder, ec)) {
    if (entry.is_regular_file(ec)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    // Schema.ini names tables in code page 932; the database names them in UTF-8.
    const std::string utf8Name = file.filename().string();
    std::optional<std::string> table = plat::cp932::FromUtf8(utf8Name);
    // Schema.ini is the driver's own file, never a table.
    if (!table || !HasExtension(*table, wanted) || plat::cp932::EqualsNoCase(*table, "Schema.ini")) continue;
    if (!AddTable(db, *table, utf8Name, file, schema, error)) return false;
  }
  if (!db.Exec("COMMIT")) {
    error = "cannot write " + pending.m_temp + ": " + db.Error();
    return false;
  }
  if (!db.Close()) {
    error = "cannot close " + pending.m_temp;
    return false;
  }
  // The file's contents reach the disk before it can replace the previous database.
  const int sync = ::open(pending.m_temp.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = sync >= 0 && ::fsync(sync) == 0;
  if (sync >= 0) ::close(sync);
  if (!synced) {
    error = "cannot write " + pending.m_temp;
    return false;
  }
  std::swap(built.m_temp, pending.m_temp);
  built.m_target = dbPath;
  return true;
}
}  // namespace textdb
