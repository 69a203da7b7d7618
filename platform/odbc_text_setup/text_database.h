#pragma once
// The database behind a data source of the text driver: a SQLite file built from the table files
// of the data source's folder and their Schema.ini sections, one table per file, named exactly as
// the file. Names are quoted and values bound: no text of a file becomes SQL.
#include <string>

namespace textdb {
// Folder of the databases (operating-system path): the user's data folder for user data sources;
// for system data sources the folder beside a redirected ODBCSYSINI, else /var/lib/varnel/odbc.
std::string DatabaseFolder(bool system);
// The database file of a data source in that folder (the name encoded so it stays one file name).
std::string DatabasePath(bool system, const std::string& dsn);

// True when the file at path is a database this library made for that path: SQLite's application
// id in its header is the library's, and its user version a hash of the path, so that a copy under
// another name (a user's backup in the same folder) carries no mark of its own.
bool IsMadeDatabase(const std::string& path);

// A database built under a temporary name beside its target: Commit puts it in place; dropped
// without a commit, it is removed and the target stays as it was.
class PendingDatabase {
 public:
  PendingDatabase() = default;
  ~PendingDatabase();
  PendingDatabase(const PendingDatabase&) = delete;
  PendingDatabase& operator=(const PendingDatabase&) = delete;
  bool Commit();

 private:
  friend bool BuildDatabase(const std::string&, const std::string&, const std::string&, PendingDatabase&,
                            std::string&);
  std::string m_temp;
  std::string m_target;
};

// Builds the database for dbPath from the files of folder (UTF-8, as odbc.ini holds it; code page
// 932 from an earlier version's entry) whose extension is in extensions ("tab", "txt,csv");
// tables, columns and values are UTF-8, a field of a numeric column that holds no number is NULL.
// False with a reason in error; on success built holds it until its Commit.
bool BuildDatabase(const std::string& folder, const std::string& extensions, const std::string& dbPath,
                   PendingDatabase& built, std::string& error);
}  // namespace textdb
