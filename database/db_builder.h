#pragma once
// The database builder: the worker of a database run. One worker thread per run searches the
// profile's input folder for the inventory files (folders and files in name order, links to
// folders never followed), reads each one, writes the table file through the profile and
// gathers the key statistics, reporting each step to its observer (the console view).
//
// Threads and locks: the builder lock guards the found list, the profile binding and the done
// flag; the worker holds it from the clearing of the statistics to the end of the build pass.
// Every worker callback is made without waiting for the user-interface thread (the observer
// posts what it needs there), so the lock is never held across a wait on that thread. The end
// of a run is handed to the user-interface thread once the lock is free.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "database/catalog_file.h"
#include "platform/win_types.h"

class CConfigDB;

class IDBBuilderObserver {
 public:
  virtual ~IDBBuilderObserver() = default;
  // User-interface thread, builder lock held, before the worker exists.
  virtual void OnDatabaseCreationStarting() = 0;
  // The worker's callbacks: they must not wait for the user-interface thread.
  virtual void ShowFoundCount(int count) = 0;
  virtual void OnCountingFiles() = 0;
  virtual void OnCreatingDatabase() = 0;
  virtual void OnFileStarted() = 0;
  // The record is deleted when the call returns.
  virtual void OnRecordRead(const CCatalogRecord& record) = 0;
  virtual void OnFileFinished() = 0;
  // The worker's last call, lock free: hands the end of the run to the user-interface thread
  // and returns at once.
  virtual void PostDatabaseCreationFinished() = 0;
};

class CDBBuilder {
 public:
  CDBBuilder();
  // Cancels a run in progress and waits for its worker (which never waits for anybody).
  virtual ~CDBBuilder();
  CDBBuilder(const CDBBuilder&) = delete;
  CDBBuilder& operator=(const CDBBuilder&) = delete;

  virtual void ResetCancel() { m_nCancel = 0; }
  // The found list; the lock is taken, so during a run this waits until the build pass ends.
  virtual const CCatalogFile* GetFoundFile(int index);
  virtual BOOL IsDone() const { return m_bDone.load(); }
  virtual int GetFoundFileCount() const { return m_nFound.load(); }
  // The build pass over the found files; TRUE only when every file was processed and the table
  // file (when one is made) is in place.
  virtual BOOL BuildDatabase();
  virtual void ClearFoundFiles();
  // Appends the input files below folder to the found list; TRUE only when the folder and all
  // its subfolders were listed completely. Folders reached through links are searched after the
  // others, each real folder once; a link to a folder that holds it is told and not followed.
  virtual BOOL SearchDirectory(const std::string& folder);

  // User-interface thread.
  void SetProfile(CConfigDB* profile);
  // Starts a run; TRUE.
  BOOL StartCreation(IDBBuilderObserver* observer);
  // Sets the cancel flag (any thread); the worker stops at its next poll.
  void Cancel() { m_nCancel = 1; }
  // Why the last run did not complete: ERROR_CANCELLED, or the error of the failing step
  // (ERROR_SUCCESS after a complete run).
  DWORD GetRunError() const { return m_dwRunError.load(); }
  // What the last run has to tell besides its result, one message each in the order met: why it
  // refused to start, and what it passed over that may hold inventory (a folder it cannot name,
  // a file too large to read or that cannot be opened), and the path of a failing step. A run
  // that passed something over still completes.
  std::vector<std::string> GetRunNotes();
  // What the last run read otherwise than it stands, or passed over as holding no inventory: an
  // empty file, a file that is no inventory file, a value that is no code page 932 text, a
  // character with no code page 932 form, a column renamed because its name was taken. Told, but
  // no failure.
  std::vector<std::string> GetRunWarnings();

 private:
  void Run();
  void Fail();
  // Each message is kept on one line, without trailing blanks.
  void AddNote(std::string text);
  void AddWarning(std::string text);
  // Notes a failure of the table file's step (not a cancel) with its path; returns FALSE.
  BOOL FailTableFile();
  // Tells what the reading of file passed over (a note when that makes the run fail) or changed.
  void NoteReading(const CCatalogFile& file, const CCatalogFile::ReadOutcome& outcome, const CCatalogRecord* record);
  BOOL BuildPass();
  // One folder and its subfolders; links to folders are kept in m_aLinkedFolders for later.
  BOOL SearchFolder(const std::string& folder);
  // True when the link at path leads to a folder that holds it (told), or to one already searched.
  bool PassOverLink(const std::string& path, std::uint64_t id);

  std::thread m_thread;
  std::atomic<BOOL> m_bDone{FALSE};
  IDBBuilderObserver* m_pObserver = nullptr;
  std::atomic<int> m_nCancel{0};
  std::vector<std::unique_ptr<CCatalogFile>> m_aFound;
  std::atomic<int> m_nFound{0};
  // The search's folders by their file number (0: unknown, never kept): where each was searched,
  // the numbers of the input folder's parents, the links met and not yet followed.
  std::map<std::uint64_t, std::string> m_searchedFolders;
  std::set<std::uint64_t> m_aboveInput;
  std::vector<std::pair<std::string, std::uint64_t>> m_aLinkedFolders;
  CConfigDB* m_pProfile = nullptr;
  std::atomic<DWORD> m_dwRunError{0};
  std::vector<std::string> m_aNotes;
  std::vector<std::string> m_aWarnings;
  std::recursive_mutex m_lock;
};
