#include "database/db_builder.h"

#include <algorithm>

#include "platform/system_helpers.h"
#include "database/config_db.h"
#include "platform/cp932.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/path_text.h"
#include "resources/resource_ids.h"

CDBBuilder::CDBBuilder() = default;

CDBBuilder::~CDBBuilder() {
  Cancel();
  if (m_thread.joinable()) m_thread.join();
  ClearFoundFiles();
}

const CCatalogFile* CDBBuilder::GetFoundFile(int index) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (index < 0 || index >= static_cast<int>(m_aFound.size())) return nullptr;
  return m_aFound[static_cast<std::size_t>(index)].get();
}

void CDBBuilder::ClearFoundFiles() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_aFound.clear();
  m_nFound = 0;
}

std::vector<std::string> CDBBuilder::GetRunNotes() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_aNotes;
}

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
    if (m_pObserver) m_pObserver->OnDatabaseCreationStarting();
  }
  m_thread = std::thread([this] { Run(); });
  return TRUE;
}

void CDBBuilder::Fail() {
  m_dwRunError = m_nCancel ? static_cast<DWORD>(ERROR_CANCELLED) : plat::GetLastError();
  if (m_dwRunError == ERROR_SUCCESS) m_dwRunError = ERROR_INVALID_FUNCTION;
}

void CDBBuilder::Run() {
  // Share calls end at once when the run is cancelled.
  plat::fs::InterruptScope interrupt(&m_nCancel);
  if (m_pProfile && m_pObserver) {
    m_pObserver->ShowFoundCount(m_nFound.load());
    m_pObserver->OnCountingFiles();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_pProfile->ClearKeyStats();
    ClearFoundFiles();
    m_aNotes.clear();
    std::string refusal;
    if (!m_pProfile->CheckOutputFolderFree(refusal)) {
      // The table would take another data source's folder: nothing is searched or written.
      Fail();
      AddNote(refusal);
      m_pObserver->ShowFoundCount(m_nFound.load());
    } else if (!SearchDirectory(m_pProfile->GetInputDir())) {
      Fail();
      m_pObserver->ShowFoundCount(m_nFound.load());
      ClearFoundFiles();
    } else {
      m_pObserver->OnCreatingDatabase();
      if (!BuildDatabase()) Fail();
    }
    m_nCancel = 0;
  } else {
    m_dwRunError = ERROR_INVALID_PARAMETER;
  }
  if (m_pObserver) m_pObserver->PostDatabaseCreationFinished();
}

BOOL CDBBuilder::SearchDirectory(const std::string& folder) {
  if (folder.empty() || !m_pProfile) return plat::Fail(ERROR_PATH_NOT_FOUND);
  std::string prefix = folder;
  if (!plat::path::EndsWithSeparator(prefix)) prefix += '/';
  const std::string inputFile = m_pProfile->GetInputFile();
  plat::fs::FindData found;
  std::vector<plat::fs::RefusedName> refused;
  auto find = plat::fs::FindFirst(prefix + "*.*", found, &refused);
  if (!find) return FALSE;
  // A folder whose name cannot be used may hold inventory files: told, and the search goes on.
  std::sort(refused.begin(), refused.end(), [](const plat::fs::RefusedName& a, const plat::fs::RefusedName& b) {
    return plat::cp932::CompareNoCase(a.data.name, b.data.name) < 0;
  });
  for (const plat::fs::RefusedName& r : refused) {
    if (!(r.data.attributes & plat::fs::FILE_ATTRIBUTE_DIRECTORY) || r.data.name.empty() || r.data.name[0] == '.')
      continue;
    AddNote(plat::FormatMessage(plat::LoadString(IDS_FOLDER_NOT_SEARCHED),
                                {prefix + r.data.name, FormatSystemError(r.reason)}));
  }
  do {
    if (m_nCancel) return plat::Fail(ERROR_CANCELLED);
    if (found.attributes & plat::fs::FILE_ATTRIBUTE_DIRECTORY) {
      // "." and "..", hidden folders and links to folders are not searched.
      if (found.name.empty() || found.name[0] == '.') continue;
      if (found.attributes & plat::fs::FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (!SearchDirectory(prefix + found.name)) return FALSE;
    } else if (!inputFile.empty() && plat::cp932::EqualsNoCase(found.name, inputFile)) {
      m_aFound.push_back(std::make_unique<CCatalogFile>(prefix, found.name));
      m_nFound = static_cast<int>(m_aFound.size());
      m_pObserver->ShowFoundCount(m_nFound.load());
    }
  } while (find->Next(found));
  if (m_nCancel) return plat::Fail(ERROR_CANCELLED);
  const DWORD error = plat::GetLastError();
  if (error != ERROR_NO_MORE_FILES && error != ERROR_SUCCESS) return FALSE;  // the listing broke off
  return TRUE;
}

BOOL CDBBuilder::BuildDatabase() {
  if (!m_pProfile) return plat::Fail(ERROR_INVALID_PARAMETER);
  m_pProfile->PrepareKeyMatching();
  const BOOL result = BuildPass();
  m_pProfile->ReleaseKeyMatching();
  return result;
}

BOOL CDBBuilder::BuildPass() {
  if (!m_pProfile->OpenOutputFile()) return FALSE;
  if (!m_pProfile->WriteHeader()) {
    m_pProfile->CloseOutputFile();
    return FALSE;
  }
  for (const auto& file : m_aFound) {
    m_pObserver->OnFileStarted();
    if (m_nCancel) {
      m_pProfile->CloseOutputFile();
      return plat::Fail(ERROR_CANCELLED);
    }
    bool tooLarge = false;
    std::unique_ptr<CCatalogRecord> record = file->Parse(m_pProfile, &tooLarge);
    if (!record) {
      if (tooLarge) {
        AddNote(plat::FormatMessage(plat::LoadString(IDS_FILE_TOO_LARGE),
                                    {file->GetPath(), std::int64_t{CCatalogFile::kMaxFileSize >> 20}}));
      }
      continue;
    }
    if (!m_pProfile->WriteRecord(*record)) {
      m_pProfile->CloseOutputFile();
      return FALSE;
    }
    m_pObserver->OnRecordRead(*record);
    for (int i = 0; i < record->GetSize(); ++i) {
      const CCatalogEntry* entry = record->GetEntry(i);
      m_pProfile->AddKeyValue(entry->GetKey(), entry->GetValue());
    }
    record.reset();
    m_pObserver->OnFileFinished();
  }
  if (!m_pProfile->CommitOutputFile()) return FALSE;
  m_bDone = TRUE;
  return TRUE;
}
