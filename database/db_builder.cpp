/*
 * Runs a database creation on a worker thread. StartCreation joins any earlier worker, resets the
 * run's error and observer, and starts Run. Run clears the profile's statistics and the previous
 * run's files, notes and warnings, then checks the input folder, the table names and the output
 * folder. It searches the input tree for files named like the profile's inventory file, taking
 * linked folders after the plain tree. BuildDatabase then parses each found file, writes its
 * record to the profile's table file, adds its keys to the statistics, and commits the file only
 * after every file has passed.
 */
#include "database/db_builder.h"

#include <algorithm>
#include <unordered_map>

#include "platform/system_helpers.h"
#include "database/catalog_item.h"
#include "database/config_db.h"
#include "platform/cp932.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/odbc_installer.h"
#include "platform/path_text.h"
#include "resources/resource_ids.h"

CDBBuilder::CDBBuilder() = default;

// Cancel comes first so a running worker stops before the join waits for it.
CDBBuilder::~CDBBuilder() {
  Cancel();
  if (m_thread.joinable()) m_thread.join();
  ClearFoundFiles();
}

const CCatalogFile* CDBBuilder::GetFoundFile(int index) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // An index out of range gives null. The pointer is owned by m_aFound and lives only until
  // ClearFoundFiles, which each Run calls.
  if (index < 0 || index >= static_cast<int>(m_aFound.size())) return nullptr;
  return m_aFound[static_cast<std::size_t>(index)].get();
}

void CDBBuilder::ClearFoundFiles() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_aFound.clear();
  m_nFound = 0;
}

std::vector<std::string> CDBBuilder::GetRunNotes() {
  // Run holds m_lock across its whole check, search and build, so these getters called from
  // another thread wait until that part of a run has ended; the list is returned as a copy.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_aNotes;
}

std::vector<std::string> CDBBuilder::GetRunWarnings() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_aWarnings;
}

namespace {
// Blanks, a sign and digits only, beyond the 64-bit range on the side given.
bool IsIntegerOutOfRange(const std::string& value, bool above) {
  // Blanks and tabs are trimmed first; an all-blank value is never out of range. For example,
  // "-99999999999999999999" is digits with a sign that ReadInteger cannot hold, so it gives true
  // for above false (too small) and false for above true. "+3" reads fine and gives false on both
  // sides.
  const std::size_t b = value.find_first_not_of(" \t"), e = value.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  const std::string text = value.substr(b, e - b + 1);
  const bool negative = text[0] == '-';
  const std::size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (digits == text.size() || text.find_first_not_of("0123456789", digits) != std::string::npos) return false;
  long long ignored = 0;
  return !plat::odbc::ReadInteger(value, ignored) && negative != above;
}

// A system message ends with a line break, which FormatSystemError turns into blanks.
std::string OneLine(std::string text) {
  // For example, "Access denied.\r\n" becomes "Access denied." A text of blanks only ends empty,
  // because npos + 1 wraps to 0.
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
}  // namespace

// These take no lock of their own; in a run they are reached inside Run's locked block.
void CDBBuilder::AddNote(std::string text) { m_aNotes.push_back(OneLine(std::move(text))); }

void CDBBuilder::AddWarning(std::string text) { m_aWarnings.push_back(OneLine(std::move(text))); }

void CDBBuilder::SetProfile(CConfigDB* profile) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_pProfile = profile;
}

BOOL CDBBuilder::StartCreation(IDBBuilderObserver* observer) {
  // The previous worker has posted its end and is returning; it waits for nothing.
  if (m_thread.joinable()) m_thread.join();
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_bDone = FALSE;
    m_dwRunError = ERROR_SUCCESS;
    m_pObserver = observer;
    // The observer hears of the start before the worker exists, under the lock. This function
    // always returns TRUE.
    if (m_pObserver) m_pObserver->OnDatabaseCreationStarting();
  }
  m_thread = std::thread([this] { Run(); });
  return TRUE;
}

void CDBBuilder::Fail() {
  // A cancel wins over the last error. A last error of zero becomes ERROR_INVALID_FUNCTION, so a
  // failed run never reports success.
  m_dwRunError = m_nCancel ? static_cast<DWORD>(ERROR_CANCELLED) : plat::GetLastError();
  if (m_dwRunError == ERROR_SUCCESS) m_dwRunError = ERROR_INVALID_FUNCTION;
}

void CDBBuilder::Run() {
  // Share calls end at once when the run is cancelled.
  plat::fs::InterruptScope interrupt(&m_nCancel);
  // Without a profile or observer nothing is searched, and the run ends with
  // ERROR_INVALID_PARAMETER.
  if (m_pProfile && m_pObserver) {
    m_pObserver->ShowFoundCount(m_nFound.load());
    m_pObserver->OnCountingFiles();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Statistics, found files, notes and warnings of the previous run are dropped before this run
    // adds any.
    m_pProfile->ClearKeyStats();
    ClearFoundFiles();
    m_aNotes.clear();
    m_aWarnings.clear();
    std::string refusal;
    if (m_pProfile->GetInputDir().empty()) {
      // An empty or missing profile file gives a profile without a folder to search.
      plat::SetLastError(ERROR_PATH_NOT_FOUND);
      Fail();
      AddNote(plat::FormatMessage(plat::LoadString(IDS_PROFILE_NO_INPUT_FOLDER), {m_pProfile->GetProfilePath()}));
      m_pObserver->ShowFoundCount(m_nFound.load());
    } else if (!m_pProfile->CheckTableNames(refusal) || !m_pProfile->CheckOutputFolderFree(refusal)) {
      // The table would take another data source's folder: nothing is searched or written.
      Fail();
      AddNote(refusal);
      m_pObserver->ShowFoundCount(m_nFound.load());
    } else if (!SearchDirectory(m_pProfile->GetInputDir())) {
      Fail();
      m_pObserver->ShowFoundCount(m_nFound.load());
      // A failed search drops the files found so far, so GetFoundFile gives none after it.
      ClearFoundFiles();
    } else {
      m_pObserver->OnCreatingDatabase();
      if (!BuildDatabase()) Fail();
    }
    // Reset so the next run does not start cancelled; the cancel has already been turned into the
    // error by Fail.
    m_nCancel = 0;
  } else {
    m_dwRunError = ERROR_INVALID_PARAMETER;
  }
  // Posted on every path, including a refused or invalid run, whenever an observer is set.
  if (m_pObserver) m_pObserver->PostDatabaseCreationFinished();
}

BOOL CDBBuilder::SearchDirectory(const std::string& folder) {
  // The input folder's id is recorded, and unless it is a share, so are the ids of each parent up
  // to "/". For "/data/inv" the loop adds "/data"; the separator of "/data" sits at 0, so the loop
  // stops and "/" is added below.
  m_searchedFolders.clear();
  m_aboveInput.clear();
  m_aLinkedFolders.clear();
  plat::fs::FindData info;
  if (!folder.empty() && plat::fs::GetFileInfo(folder, info) && info.fileId != 0) {
    m_searchedFolders.emplace(info.fileId, folder);
    // A link to a parent of the input folder would lead back into it.
    if (!plat::fs::IsSharePath(folder)) {
      std::string parent = folder;
      for (std::size_t sep; (sep = plat::path::LastSeparator(parent)) != std::string::npos && sep > 0;) {
        parent.erase(sep);
        if (plat::fs::GetFileInfo(parent, info) && info.fileId != 0) m_aboveInput.insert(info.fileId);
      }
      if (plat::fs::GetFileInfo("/", info) && info.fileId != 0) m_aboveInput.insert(info.fileId);
    }
  }
  if (!SearchFolder(folder)) return FALSE;
  for (std::size_t i = 0; i < m_aLinkedFolders.size(); ++i) {
    const auto [path, id] = m_aLinkedFolders[i];
    if (PassOverLink(path, id)) continue;
    if (id != 0) m_searchedFolders.emplace(id, path);
    if (!SearchFolder(path)) return FALSE;
  }
  return TRUE;
}

bool CDBBuilder::PassOverLink(const std::string& path, std::uint64_t id) {
  // A link whose target has no id cannot be compared and is always searched.
  if (id == 0) return false;
  const auto searched = m_searchedFolders.find(id);
  // A loop is a target above the input folder, or a link inside the very folder it points to. For
  // example, "/in/a" searched with id 7 and a link "/in/a/b/up" to id 7: the path starts with
  // "/in/a" followed by a separator, so it is warned and skipped.
  const bool holdsLink = m_aboveInput.count(id) != 0 ||
                         (searched != m_searchedFolders.end() && path.size() > searched->second.size() &&
                          path.compare(0, searched->second.size(), searched->second) == 0 &&
                          plat::path::IsSeparator(path[searched->second.size()]));
  if (holdsLink) {
    AddWarning(plat::FormatMessage(plat::LoadString(IDS_FOLDER_LINK_LOOP), {path}));
    return true;
  }
  // A target already searched by another path is skipped without a warning.
  return searched != m_searchedFolders.end();
}

BOOL CDBBuilder::SearchFolder(const std::string& folder) {
  if (folder.empty() || !m_pProfile) return plat::Fail(ERROR_PATH_NOT_FOUND);
  std::string prefix = folder;
  // The prefix always ends in one separator, so names can be appended directly.
  if (!plat::path::EndsWithSeparator(prefix)) prefix += '/';
  const std::string inputFile = m_pProfile->GetInputFile();
  const auto notSearched = [](const std::string& path, DWORD error) {
    return plat::FormatMessage(plat::LoadString(IDS_FOLDER_NOT_SEARCHED), {path, FormatSystemError(error)});
  };
  plat::fs::FindData found;
  std::vector<plat::fs::RefusedName> refused;
  auto find = plat::fs::FindFirst(prefix + "*.*", found, &refused);
  if (!find) {
    const DWORD error = plat::GetLastError();
    // A cancelled search adds no note, and the same holds for the table-file note in
    // FailTableFile.
    if (!m_nCancel) AddNote(notSearched(folder, error));
    return plat::Fail(error);
  }
  // A folder whose name cannot be used may hold inventory files, an inventory name may lead
  // nowhere: told, and the search goes on.
  std::sort(refused.begin(), refused.end(), [](const plat::fs::RefusedName& a, const plat::fs::RefusedName& b) {
    return plat::cp932::CompareNoCase(a.data.name, b.data.name) < 0;
  });
  for (const plat::fs::RefusedName& r : refused) {
    // Refused files are noted only when they carry the inventory name; other refused files pass
    // silently.
    if (!(r.data.attributes & plat::fs::FILE_ATTRIBUTE_DIRECTORY)) {
      // An inventory name that leads nowhere (a link to nothing) is a file that cannot be opened.
      if (!inputFile.empty() && plat::cp932::EqualsNoCase(r.data.name, inputFile))
        AddNote(plat::FormatMessage(plat::LoadString(IDS_INVENTORY_NOT_OPENED),
                                    {prefix + r.data.name, FormatSystemError(r.reason)}));
      continue;
    }
    if (r.data.name.empty() || r.data.name[0] == '.') continue;
    AddNote(notSearched(prefix + r.data.name, r.reason));
  }
  // A do-while loop, because FindFirst has already filled in the first entry; the cancel is
  // checked once per entry.
  do {
    if (m_nCancel) return plat::Fail(ERROR_CANCELLED);
    if (found.attributes & plat::fs::FILE_ATTRIBUTE_DIRECTORY) {
      // "." and ".." and hidden folders are not searched; links to folders come after the others.
      if (found.name.empty() || found.name[0] == '.') continue;
      if (found.attributes & plat::fs::FILE_ATTRIBUTE_REPARSE_POINT) {
        m_aLinkedFolders.emplace_back(prefix + found.name, found.fileId);
        continue;
      }
      // A folder already reached by its id is not searched again; a folder with id 0 is always
      // searched. Recursion goes as deep as the folder tree.
      if (found.fileId != 0 && !m_searchedFolders.emplace(found.fileId, prefix + found.name).second) continue;
      if (!SearchFolder(prefix + found.name)) return FALSE;
    } else if (!inputFile.empty() && plat::cp932::EqualsNoCase(found.name, inputFile)) {
      m_aFound.push_back(std::make_unique<CCatalogFile>(prefix, found.name));
      // The count goes to m_nFound and the observer with each file found, so it can be shown
      // during the search.
      m_nFound = static_cast<int>(m_aFound.size());
      m_pObserver->ShowFoundCount(m_nFound.load());
    }
  } while (find->Next(found));
  if (m_nCancel) return plat::Fail(ERROR_CANCELLED);
  const DWORD error = plat::GetLastError();
  // When Next fails with ERROR_NO_MORE_FILES or no error, the listing is complete; any other error
  // means the folder was only partly listed, and the search fails.
  if (error != ERROR_NO_MORE_FILES && error != ERROR_SUCCESS) {  // the listing broke off
    AddNote(notSearched(folder, error));
    return plat::Fail(error);
  }
  return TRUE;
}

BOOL CDBBuilder::BuildDatabase() {
  if (!m_pProfile) return plat::Fail(ERROR_INVALID_PARAMETER);
  // The key matching prepared for the pass is released whether the pass succeeds or fails.
  m_pProfile->PrepareKeyMatching();
  const BOOL result = BuildPass();
  m_pProfile->ReleaseKeyMatching();
  return result;
}

BOOL CDBBuilder::FailTableFile() {
  // The error is taken before CloseOutputFile, which may change it. A close without a commit
  // leaves the previous table file as it was.
  const DWORD error = plat::GetLastError();
  m_pProfile->CloseOutputFile();
  if (!m_nCancel) AddNote(plat::FormatMessage(plat::LoadString(IDS_TABLE_FILE_NOT_WRITTEN), {m_pProfile->GetTablePath()}));
  return plat::Fail(error);
}

void CDBBuilder::NoteReading(const CCatalogFile& file, const CCatalogFile::ReadOutcome& outcome,
                             const CCatalogRecord* record) {
  const std::string& path = file.GetPath();
  // A file that cannot be opened or is too large gives a note; the other outcomes give warnings.
  switch (outcome.result) {
    case CCatalogFile::ReadOutcome::CannotOpen:
      AddNote(plat::FormatMessage(plat::LoadString(IDS_INVENTORY_NOT_OPENED),
                                  {path, outcome.notRegular ? plat::LoadString(IDS_NOT_REGULAR_FILE)
                                                            : FormatSystemError(outcome.error)}));
      break;
    case CCatalogFile::ReadOutcome::TooLarge:
      AddNote(plat::FormatMessage(plat::LoadString(IDS_FILE_TOO_LARGE),
                                  {path, std::int64_t{CCatalogFile::kMaxFileSize >> 20}}));
      break;
    case CCatalogFile::ReadOutcome::Empty:
      AddWarning(plat::FormatMessage(plat::LoadString(IDS_INVENTORY_EMPTY), {path}));
      break;
    case CCatalogFile::ReadOutcome::NotInventory:
      AddWarning(plat::FormatMessage(plat::LoadString(IDS_NOT_INVENTORY), {path}));
      break;
    case CCatalogFile::ReadOutcome::NotText:
      AddWarning(plat::FormatMessage(plat::LoadString(IDS_NOT_TEXT), {path}));
      break;
    case CCatalogFile::ReadOutcome::Read:
      break;
  }
  static const char* const kGuessed[] = {"", "UTF-8", "UTF-16LE", "UTF-16BE"};
  if (outcome.guessed != CCatalogFile::ReadOutcome::NoGuess)
    AddWarning(plat::FormatMessage(plat::LoadString(IDS_READ_AS_ENCODING), {path, std::string(kGuessed[outcome.guessed])}));
  if (outcome.ambiguous) AddWarning(plat::FormatMessage(plat::LoadString(IDS_READ_AS_CP932_AMBIGUOUS), {path}));
  for (const auto& [key, asCp932, asUtf8] : outcome.ambiguousKeys)
    AddWarning(plat::FormatMessage(plat::LoadString(IDS_KEY_READ_AS_CP932), {path, key, asCp932, asUtf8}));
  for (const auto& [key, characters] : outcome.lookAlikeKeys)
    AddWarning(plat::FormatMessage(plat::LoadString(IDS_KEY_LOOK_ALIKES), {path, key, characters}));
  for (const std::string& key : outcome.replacedKeys)
    AddWarning(plat::FormatMessage(plat::LoadString(IDS_KEY_CHARS_REPLACED), {path, key}));
  // The general warning about replaced characters appears only when no key was named for them.
  if (outcome.replaced && outcome.replacedKeys.empty())
    AddWarning(plat::FormatMessage(plat::LoadString(IDS_CHARS_NOT_CP932), {path}));
  for (const std::string& key : outcome.zeroByteKeys)
    AddWarning(plat::FormatMessage(plat::LoadString(IDS_ZERO_BYTES_DROPPED), {path, key}));
  if (record && !record->HasMatches()) AddWarning(plat::FormatMessage(plat::LoadString(IDS_INVENTORY_NO_KEY), {path}));
  // The numeric checks apply only when a database is created.
  if (!record || !m_pProfile->IsCreateDatabase()) return;
  // A value of a numeric column that holds no number is NULL in the data source.
  for (int k = 0; k < m_pProfile->GetItemCount(); ++k) {
    const CCatalogItem* key = m_pProfile->GetKey(k);
    const plat::odbc::ColumnKind kind = plat::odbc::ColumnKindOf(key->GetValue());
    // Text columns and unnamed keys are skipped, and so are keys the record lacks and empty
    // values.
    if (kind == plat::odbc::ColumnKind::Text || key->GetName().empty()) continue;
    const int entry = record->FindKey(key->GetName());
    if (entry < 0) continue;
    const std::string& value = record->GetEntry(entry)->GetValue();
    if (value.empty()) continue;
    if (!plat::odbc::IsNumberOfKind(kind, value)) {
      // Digits beyond the 64-bit range are a number too large (or too small) to hold.
      const unsigned id = kind != plat::odbc::ColumnKind::Integer ? IDS_VALUE_NOT_NUMBER
                          : IsIntegerOutOfRange(value, true)    ? IDS_INTEGER_TOO_LARGE
                          : IsIntegerOutOfRange(value, false)   ? IDS_INTEGER_TOO_SMALL
                                                                : IDS_VALUE_NOT_NUMBER;
      AddWarning(plat::FormatMessage(plat::LoadString(id), {path, record->GetKeyAt(entry), value}));
      continue;
    }
    // Clients that take the column as a double (spreadsheets, pyodbc) hold integers exactly from
    // -2^53 to 2^53.
    constexpr long long kExactInDouble = 1LL << 53;
    long long integer = 0;
    if (kind == plat::odbc::ColumnKind::Integer && plat::odbc::ReadInteger(value, integer) &&
        (integer > kExactInDouble || integer < -kExactInDouble))
      AddWarning(plat::FormatMessage(plat::LoadString(integer > 0 ? IDS_INTEGER_NOT_EXACT_AS_DOUBLE : IDS_INTEGER_BELOW_EXACT_AS_DOUBLE),
                                     {path, record->GetKeyAt(entry), value}));
  }
  // A value of the table that is no code page 932 text reaches the data source with its bad bytes
  // replaced.
  for (int i = 0; i < record->GetSize(); ++i) {
    const CCatalogEntry* entry = record->GetEntry(i);
    const std::string& value = entry->GetValue();
    const bool ascii = std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Entries not tied to a key, and pure ASCII values, skip the conversion test.
    if (entry->GetItemIndex() < 0 || ascii || plat::cp932::ToUtf8(value)) continue;
    AddWarning(plat::FormatMessage(plat::LoadString(IDS_VALUE_NOT_CP932), {path, entry->GetKey()}));
  }
}

BOOL CDBBuilder::BuildPass() {
  // The table file is opened and its header written before any file is parsed; a failure in either
  // ends the run through FailTableFile.
  if (!m_pProfile->OpenOutputFile() || !m_pProfile->WriteHeader()) return FailTableFile();
  if (m_pProfile->IsCreateDatabase()) {
    for (const auto& [name, schemaName] : m_pProfile->RenamedColumns())
      AddWarning(plat::FormatMessage(plat::LoadString(IDS_COLUMN_RENAMED), {name, schemaName}));
  }
  // The UniqueKey of each row (its folder, upper-cased) and the file that gave it.
  std::unordered_map<std::string, std::string> uniqueKeys;
  // Duplicate folder names are checked only when a database with a UniqueKey is created.
  const bool uniqueKey = m_pProfile->IsCreateDatabase() && m_pProfile->ConfigPage().HasUniqueKey();
  for (const auto& file : m_aFound) {
    m_pObserver->OnFileStarted();
    // The cancel is checked before and after each parse. Closing without a commit drops the partly
    // written table.
    if (m_nCancel) {
      m_pProfile->CloseOutputFile();
      return plat::Fail(ERROR_CANCELLED);
    }
    CCatalogFile::ReadOutcome outcome;
    std::unique_ptr<CCatalogRecord> record = file->Parse(m_pProfile, &outcome);
    if (m_nCancel) {
      m_pProfile->CloseOutputFile();
      return plat::Fail(ERROR_CANCELLED);
    }
    NoteReading(*file, outcome, record.get());
    // A file that gave no record has had its notes added and is then passed over.
    if (!record) continue;
    if (uniqueKey && record->HasMatches()) {
      // The first file of a folder name is kept; each later file with that name is warned together
      // with the first.
      const auto [at, added] = uniqueKeys.emplace(record->GetFolderName(), file->GetPath());
      if (!added)
        AddWarning(plat::FormatMessage(plat::LoadString(IDS_SAME_UNIQUE_KEY), {at->second, file->GetPath(), at->first}));
    }
    // The record is written before its values reach the statistics, so a failed write leaves that
    // file out of them.
    if (!m_pProfile->WriteRecord(*record)) return FailTableFile();
    m_pObserver->OnRecordRead(*record);
    for (int i = 0; i < record->GetSize(); ++i) {
      const CCatalogEntry* entry = record->GetEntry(i);
      m_pProfile->AddKeyValue(entry->GetKey(), entry->GetValue());
    }
    // The record is freed before the next file, so only one record is held at a time.
    record.reset();
    m_pObserver->OnFileFinished();
  }
  // The table replaces the previous one only after every file has passed; m_bDone is set only
  // then.
  if (!m_pProfile->CommitOutputFile()) return FailTableFile();
  m_bDone = TRUE;
  return TRUE;
}
