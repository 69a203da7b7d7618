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

// Builds the database at dbPath (replacing an older one only when the new one is complete) from
// the files of folder (code page 932 path) whose extension is in extensions ("tab", "txt,csv").
// False with a reason in error.
bool BuildDatabase(const std::string& folder, const std::string& extensions, const std::string& dbPath,
                   std::string& error);
}  // namespace textdb
