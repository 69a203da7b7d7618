#pragma once
// File functions with Windows semantics on local POSIX paths and on share paths
// ("\\server\share\..." or "//server/share/..."), which go to the SMB backend. Errors are
// Windows codes through plat::GetLastError(). Paths are code page 932 text; '\' and '/' both
// separate folders, in local paths too. Share paths use the credentials of the server's
// connection (platform/share_connections.h).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace plat::fs {

enum : DWORD {
  FILE_ATTRIBUTE_READONLY = 0x01,
  FILE_ATTRIBUTE_HIDDEN = 0x02,
  FILE_ATTRIBUTE_SYSTEM = 0x04,
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
  FILE_ATTRIBUTE_ARCHIVE = 0x20,
  FILE_ATTRIBUTE_NORMAL = 0x80,
  FILE_ATTRIBUTE_REPARSE_POINT = 0x400,  // listed folder that is a link to another folder
};
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD ERROR_DIRECTORY = 267;  // a folder operation on a file

// Last-write times are 100-ns units since 1601-01-01 UTC, as in FILETIME.
struct FindData {
  DWORD attributes = 0;
  std::uint64_t size = 0;
  std::uint64_t lastWriteTime = 0;
  std::string name;  // CP932
  std::uint64_t fileId = 0;  // the file's number on its volume, as the server tells it; 0 unknown
  std::uint64_t changeTime = 0;  // last change of data or metadata (FILETIME); 0 unknown
};

// True for "\\server\share..." and "//server/share...".
bool IsSharePath(const std::string& path);
// The operating system's (UTF-8) form of a local path: '\' becomes '/', repeated and trailing
// separators go. False with the last error set when the path is empty or not valid CP932.
bool ToOsPath(const std::string& path, std::string& os);

// Windows wildcard match of one name: '*' any run, '?' one character (a double-byte character
// counts as one) or none at a dot or the end of the name, ASCII letters ignoring case, "*.*"
// matches every name, a '.' before '*' or '?' also matches the end of the name ("a.*" matches
// "a"), a '*' before a '.' never takes the name's last dot, and "*." matches names without a dot.
bool MatchPattern(std::string_view pattern, std::string_view name);

// Listing with Windows wildcard rules ('*', '?', case-insensitive, "*.*" matches every name);
// a folder listing includes "." and ".." as Windows lists them.
class FindHandle {
 public:
  virtual ~FindHandle() = default;
  virtual bool Next(FindData& out) = 0;  // false at the end (last error ERROR_NO_MORE_FILES)
};
// A listed entry that cannot be named in code page 932 or that could leave its folder: its name
// in a form fit for showing ('?' for what cannot be shown) and why (ERROR_NO_UNICODE_TRANSLATION,
// ERROR_INVALID_NAME); a local link that leads nowhere, with why it cannot be followed.
struct RefusedName {
  FindData data;
  DWORD reason = ERROR_SUCCESS;
};
// pattern is "folder\*.txt" (or with '/'); nullptr with the last error set when nothing matches
// (ERROR_FILE_NOT_FOUND) or the folder is missing (ERROR_PATH_NOT_FOUND). Entries come "." and
// ".." first (every folder but a local root has them), then by name ignoring case. Names that
// could leave their folder (a separator, a control character, "." or ".." as a file) and local
// names that code page 932 cannot hold are never listed. Names that differ only in case come
// in byte order. A pattern without wildcards finds
// that one name ignoring case, as the folder spells it.
std::unique_ptr<FindHandle> FindFirst(const std::string& pattern, FindData& first);
// The same, telling also the entries matching the pattern that were left out (refused).
std::unique_ptr<FindHandle> FindFirst(const std::string& pattern, FindData& first, std::vector<RefusedName>* refused);

DWORD GetFileAttributes(const std::string& path);  // INVALID_FILE_ATTRIBUTES on failure
BOOL SetFileAttributes(const std::string& path, DWORD attributes);
bool GetFileInfo(const std::string& path, FindData& out);
BOOL CreateDirectory(const std::string& path);  // ERROR_ALREADY_EXISTS when present
BOOL DeleteFile(const std::string& path);
BOOL RemoveDirectory(const std::string& path);
BOOL MoveFile(const std::string& from, const std::string& to, bool replace);
// True for the name of a temporary file that a copy makes beside its destination: "~vt" or
// "~vto", eight hexadecimal digits, ".tmp" (ignoring case). Such a file is never data.
bool IsCopyTemporaryName(std::string_view name);
// A run's copies name their temporary files "~vt", the run's mark (four hexadecimal digits),
// four digits, ".tmp"; on a share, an old file they replace steps aside into a folder "~vto", the
// same eight digits, ".tmp" (platform/smb_agent/step_aside.h). BeginCopyRun gives the copies from now on a new mark. A temporary file of
// this run's mark may be another row's copy in flight, so it is no leftover to remove; one of
// an earlier run or another console is.
void BeginCopyRun();
bool IsCopyTemporaryOfThisRun(std::string_view name);
// True for a temporary file of another run that is left over: untouched (by the server's change
// time, against this machine's clock) for kAbandonedTemporaryMinutes. Another console's copy in
// flight closes its temporary file before it sets its times and renames it, so an unopened file
// of another run is not yet a leftover; each write and each step of the copy touches it.
constexpr int kAbandonedTemporaryMinutes = 10;
bool IsAbandonedCopyTemporary(const FindData& d, std::uint64_t nowFileTime);
std::uint64_t FileTimeNow();
// What a caller knows of a copy's destination from a listing it made: kMissing and kPresent
// spare the copy its own look-up (a file that appeared meanwhile is still checked before it is
// replaced).
enum class DestinationState { kUnknown, kMissing, kPresent };

// Copies (overwriting unless failIfExists: ERROR_FILE_EXISTS), keeping the source's last-write
// time and attributes; a read-only destination, or a hidden or system one that the source is
// not, is refused with ERROR_ACCESS_DENIED (also for root). The data goes to a temporary file
// beside the destination that then replaces it, so a failed copy leaves the destination as it was.
// Works between any two backends.
BOOL CopyFile(const std::string& from, const std::string& to, bool failIfExists);
BOOL CopyFile(const std::string& from, const std::string& to, bool failIfExists, DestinationState destination,
              DWORD destinationAttributes);

// What a copy handed to a queue came to.
struct CopyOutcome {
  std::uint64_t tag = 0;
  bool ok = false;
  DWORD error = ERROR_SUCCESS;
  std::int64_t milliseconds = 0;
  bool started = false;  // false: a stop, or the caller, kept the copy from starting
  // The queue's wall time with at least one copy in flight, up to this copy's end.
  std::int64_t busyMilliseconds = 0;
};

namespace detail {
struct WaitClock;
}

// Copies handed over by one thread and run meanwhile; their outcomes come back later, through
// the caller's deliver, whenever the queue waits or is asked (a caller matches them by tag: a
// queue may hand them back in any order). deliver returns false when the caller wants no
// further copy: the copy being handed over is then not started (ERROR_CANCELLED).
class ICopyQueue {
 public:
  using Outcome = CopyOutcome;
  using Deliver = std::function<bool(std::vector<Outcome>&)>;
  virtual ~ICopyQueue() = default;
  // Hands a copy over (overwriting); may first wait for a connection to become free.
  virtual void Submit(std::uint64_t tag, const std::string& from, const std::string& to, DestinationState destination,
                      DWORD destinationAttributes, const Deliver& deliver) = 0;
  // Waits for every copy handed over and delivers their outcomes.
  virtual void Finish(const Deliver& deliver) = 0;
  // A copy of size bytes from `from` to `to` is about to be handed over (before the caller makes
  // its destination's folder): a queue may begin the connections it will move over meanwhile.
  virtual void Expect(const std::string& /*from*/, const std::string& /*to*/, std::uint64_t /*size*/) {}
};

// Copies run at once on up to `width` connections of the share's server (local copies run one
// by one); their outcomes come back in the order handed over. Nothing starts while the
// thread's stop flag is set. The temporary file of a copy whose agent was stopped or died is
// removed before Finish returns when the server answers. Used by one thread.
class CopyQueue : public ICopyQueue {
 public:
  // width 0: [Network] ConnectionsPerServer of vidiv.ini.
  explicit CopyQueue(int width = 0);
  // clock: the removal of stopped copies' temporary files waits on it (its limit bounds the wait
  // for a file the server still holds).
  CopyQueue(int width, const detail::WaitClock& clock);
  ~CopyQueue() override;  // waits for the copies in flight
  CopyQueue(const CopyQueue&) = delete;
  CopyQueue& operator=(const CopyQueue&) = delete;
  void Submit(std::uint64_t tag, const std::string& from, const std::string& to, DestinationState destination,
              DWORD destinationAttributes, const Deliver& deliver) override;
  void Finish(const Deliver& deliver) override;
  // A large file's helpers begin to log on (within the width), so that they stand when the copy
  // asks for them.
  void Expect(const std::string& from, const std::string& to, std::uint64_t size) override;
  // The same, the outcomes that are ready appended to ready, in order.
  void Submit(std::uint64_t tag, const std::string& from, const std::string& to, DestinationState destination,
              DWORD destinationAttributes, std::vector<Outcome>& ready);
  void Finish(std::vector<Outcome>& ready);
  bool Empty() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// While one lives, share calls of this thread end at once with ERROR_CANCELLED once *flag is
// non-zero, or once until has passed (the call's agent is stopped); nesting restores the outer
// scope.
class InterruptScope {
 public:
  explicit InterruptScope(const std::atomic<int>* flag,
                          std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
  // Keeps the enclosing scope's flag and time, but its flag ends share calls only once it has
  // been seen set for grace: work that must still be done after a stop, bounded by it.
  struct AfterStop {
    std::chrono::milliseconds grace;
  };
  // The grace of what a stop leaves to do (a stopped copy's temporary file removed, the log off
  // and the server log's save): a server that answers takes a fraction of it.
  static constexpr std::chrono::milliseconds kWorkAfterStop{3000};
  // until: the calls also end then (the enclosing scope's time, if sooner, still holds).
  explicit InterruptScope(AfterStop afterStop,
                          std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  const std::atomic<int>* outerFlag_;
  std::chrono::steady_clock::time_point outerUntil_;
  std::chrono::milliseconds outerGrace_;
  std::chrono::steady_clock::time_point outerSeen_;
};
// True when this thread's innermost InterruptScope ends share calls now.
bool Interrupted();

BOOL SetLastWriteTime(const std::string& path, std::uint64_t lastWriteTime);

// Whole-file read and write (for small files such as received catalogs). Reading more than
// maxBytes fails with ERROR_NOT_ENOUGH_MEMORY; writing creates or truncates, and refuses a
// read-only file as CopyFile does.
bool ReadWholeFile(const std::string& path, std::string& out, std::uint64_t maxBytes);
bool WriteWholeFile(const std::string& path, const std::string& data);

// root may be any path on the volume (a trailing separator is allowed).
struct DiskSpace {
  std::uint64_t freeToCaller = 0, total = 0, totalFree = 0;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
};
BOOL GetDiskFreeSpace(const std::string& root, DiskSpace& out);

// flags are the FILE_CASE_SENSITIVE_SEARCH (0x1) ... bits; on shares what the client cannot
// learn (label, file-system name, serial number) is left empty or 0.
struct VolumeInfo {
  std::string label, fileSystem;
  DWORD serialNumber = 0, maxComponentLength = 0, flags = 0;
};
BOOL GetVolumeInformation(const std::string& root, VolumeInfo& out);

// The temporary folder ($TMPDIR, else /tmp) with a trailing '/'.
std::string GetTempPath();
// A new empty file "<dir>/<prefix>XXXX.tmp" (a local one readable by this user only); its path,
// or "" with the last error set.
std::string GetTempFileName(const std::string& dir, const std::string& prefix);

}  // namespace plat::fs
