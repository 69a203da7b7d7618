// The table file of a database run: one tab-delimited line per inventory file with a value for at
// least one key, written under a temporary name in the output folder and put in place only when
// the run completes, so a cancelled or failed run leaves the previous table as it was.
#include <algorithm>

#include "platform/system_helpers.h"
#include "database/catalog_file.h"
#include "database/catalog_item.h"
#include "database/config_db.h"
#include "database/db_nodes.h"
#include "database/page_db_config.h"
#include "database/table_file_writer.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/path_text.h"

namespace {
// A field of a table line: a TAB inside it (never a trail byte) would start another field, so it
// becomes a blank.
void AppendField(std::string& line, const std::string& text) {
  const std::size_t start = line.size();
  line += text;
  std::replace(line.begin() + static_cast<std::ptrdiff_t>(start), line.end(), '\t', ' ');
}
}  // namespace

std::string CConfigDB::GetTablePath() const {
  const std::string folder = GetOutputDir();
  if (folder.empty() || plat::path::EndsWithSeparator(folder)) return folder + GetTableName();
  return folder + "/" + GetTableName();
}

bool CConfigDB::CheckOutputFolderFree(std::string& message) {
  if (!IsCreateDatabase() || GetOutputDir().empty()) return true;
  if (m_pageConfig.CheckFolderNotUsedInCatalog(GetOutputDir(), GetDSN(), message)) return true;
  plat::SetLastError(ERROR_BUSY);
  return false;
}

bool CConfigDB::CheckTableNames(std::string& message) {
  // Without a data source name the table file is written and registered nowhere.
  if (!IsCreateDatabase() || GetDSN().empty() || GetTableName().empty()) return true;
  if (CPageDBConfig::CheckTableName(GetTableName(), message) && CDBDs::CheckName(GetDSN(), message)) return true;
  plat::SetLastError(ERROR_INVALID_NAME);
  return false;
}

BOOL CConfigDB::OpenOutputFile() {
  m_nRecordCount = 0;
  if (!IsCreateDatabase()) return TRUE;
  // A name that could leave the output folder is refused.
  if (!CDBTable::IsPlainFileName(GetTableName())) return plat::Fail(ERROR_INVALID_NAME);
  if (GetOutputDir().empty()) return plat::Fail(ERROR_PATH_NOT_FOUND);
  if (!CreateDirectoryTree(GetOutputDir())) return FALSE;
  CloseOutputFile();
  std::string os;
  if (!plat::fs::ToOsPath(GetTablePath(), os)) return FALSE;
  auto file = std::make_unique<CTableFileWriter>();
  if (!file->Create(os)) return FALSE;
  m_pOutputFile = std::move(file);
  return TRUE;
}

BOOL CConfigDB::WriteHeader() {
  if (!IsCreateDatabase() || !HasHeader()) return TRUE;
  if (!m_pOutputFile) return plat::Fail(ERROR_INVALID_HANDLE);
  std::string line;
  if (m_pageConfig.HasUniqueKey()) line = m_pageConfig.GetUniqueKeyName() + "\t";
  for (int i = 0; i < GetItemCount(); ++i) {
    if (i > 0) line += '\t';
    line += GetKey(i)->GetDisplayName();
  }
  line += "\r\n";
  return m_pOutputFile->Write(line) ? TRUE : FALSE;
}

BOOL CConfigDB::WriteRecord(const CCatalogRecord& record) {
  if (!IsCreateDatabase() || !record.HasMatches()) return TRUE;
  if (!m_pOutputFile) return plat::Fail(ERROR_INVALID_HANDLE);
  std::string line;
  if (m_pageConfig.HasUniqueKey()) {
    const std::string& folder = record.GetFolderName();
    m_nLongestFolder = std::max(m_nLongestFolder, static_cast<int>(folder.size()));
    AppendField(line, folder);
    line += '\t';
  }
  bool anyValue = false;
  for (int i = 0; i < GetItemCount(); ++i) {
    if (i > 0) line += '\t';
    const int entry = record.FindKey(GetKey(i)->GetName());
    if (entry < 0) continue;
    AppendField(line, record.GetValueAt(entry));
    anyValue = true;
  }
  if (!anyValue) return TRUE;
  line += "\r\n";
  if (!m_pOutputFile->Write(line)) return FALSE;
  ++m_nRecordCount;
  return TRUE;
}

void CConfigDB::CloseOutputFile() { m_pOutputFile.reset(); }

BOOL CConfigDB::CommitOutputFile() {
  if (!m_pOutputFile) return TRUE;  // nothing was opened (no table made)
  // The writer stays until the registration, which keeps the commit or reverts it.
  if (m_pOutputFile->Commit()) return TRUE;
  m_pOutputFile.reset();
  return FALSE;
}
