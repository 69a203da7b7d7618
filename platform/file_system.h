#pragma once
// File functions with Windows semantics on local POSIX paths and on share paths
// ("\\server\share\..." or "//server/share/..."), which go to the SMB backend. Errors are
// Windows codes through plat::GetLastError(). Paths are code page 932 text.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win_types.h"

namespace plat::fs {

enum : DWORD {
  FILE_ATTRIBUTE_READONLY = 0x01,
  FILE_ATTRIBUTE_HIDDEN = 0x02,
  FILE_ATTRIBUTE_SYSTEM = 0x04,
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
  FILE_ATTRIBUTE_ARCHIVE = 0x20,
  FILE_ATTRIBUTE_NORMAL = 0x80,
};
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Last-write times are 100-ns units since 1601-01-01 UTC, as in FILETIME.
struct FindData {
  DWORD attributes = 0;
  std::uint64_t size = 0;
  std::uint64_t lastWriteTime = 0;
  std::string name;  // CP932
};

// True for "\\server\share..." and "//server/share...".
bool IsSharePath(const std::string& path);

// Listing with Windows wildcard rules ('*', '?', case-insensitive, "*.*" matches every name);
// a folder listing includes "." and ".." as Windows lists them.
class FindHandle {
 public:
  virtual ~FindHandle() = default;
  virtual bool Next(FindData& out) = 0;  // false at the end (last error ERROR_NO_MORE_FILES)
};
// pattern is "folder\*.txt" (or with '/'); nullptr with the last error set when nothing matches
// (ERROR_FILE_NOT_FOUND) or the folder is missing (ERROR_PATH_NOT_FOUND).
std::unique_ptr<FindHandle> FindFirst(const std::string& pattern, FindData& first);

DWORD GetFileAttributes(const std::string& path);  // INVALID_FILE_ATTRIBUTES on failure
BOOL SetFileAttributes(const std::string& path, DWORD attributes);
bool GetFileInfo(const std::string& path, FindData& out);
BOOL CreateDirectory(const std::string& path);  // ERROR_ALREADY_EXISTS when present
BOOL DeleteFile(const std::string& path);
BOOL RemoveDirectory(const std::string& path);
BOOL MoveFile(const std::string& from, const std::string& to, bool replace);
// Copies (overwriting unless failIfExists), keeping the source's last-write time; a read-only
// destination is refused with ERROR_ACCESS_DENIED. A failed copy leaves the destination as it was.
BOOL CopyFile(const std::string& from, const std::string& to, bool failIfExists);
BOOL SetLastWriteTime(const std::string& path, std::uint64_t lastWriteTime);

// Whole-file read and write (for small files such as received catalogs).
bool ReadWholeFile(const std::string& path, std::string& out, std::uint64_t maxBytes);
bool WriteWholeFile(const std::string& path, const std::string& data);

struct DiskSpace {
  std::uint64_t freeToCaller = 0, total = 0, totalFree = 0;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
};
BOOL GetDiskFreeSpace(const std::string& root, DiskSpace& out);

struct VolumeInfo {
  std::string label, fileSystem;
  DWORD serialNumber = 0, maxComponentLength = 0, flags = 0;
};
BOOL GetVolumeInformation(const std::string& root, VolumeInfo& out);

// A new empty file "<dir>/<prefix>XXXX.tmp"; its path, or "" with the last error set.
std::string GetTempFileName(const std::string& dir, const std::string& prefix);

}  // namespace plat::fs
