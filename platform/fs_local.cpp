// Local POSIX backend. Read-only is the absence of write bits on a file; hidden, system and
// archive live in the extended attribute "user.varnel.dosattr" (folders keep read-only there
// too, since Windows ignores it on folders). A file without that attribute counts as archive.
#include "platform/fs_backend.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/path_text.h"

namespace plat::fs::detail {
namespace {

constexpr const char* kDosXattr = "user.varnel.dosattr";
constexpr DWORD kXattrBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE;

// Returns nullopt when the attribute is missing, empty, longer than the buffer allows (getxattr
// fails with ERANGE) or does not start with hex digits. Callers can therefore tell "no attribute",
// which makes a file count as archive, from a stored zero. strtoul in base 16 accepts a leading
// "0x", so the stored text "0x22" yields hidden plus archive after masking.
std::optional<DWORD> ReadDosXattr(const std::string& os) {
  char buf[32];
  // One byte of the buffer is kept back for the terminator written below.
  ssize_t n = getxattr(os.c_str(), kDosXattr, buf, sizeof buf - 1);
  if (n <= 0) return std::nullopt;
  buf[n] = '\0';
  char* end = nullptr;
  unsigned long v = std::strtoul(buf, &end, 16);
  if (end == buf) return std::nullopt;
  // Bits outside the four kept ones are dropped, whatever was stored.
  return static_cast<DWORD>(v) & kXattrBits;
}

// nullopt removes the attribute, and an attribute that is already gone or a file system without
// extended attributes counts as success. A value is written as "0x" and hex digits, with no
// terminator stored.
BOOL WriteDosXattr(const std::string& os, std::optional<DWORD> bits) {
  if (!bits) {
    if (removexattr(os.c_str(), kDosXattr) == 0 || errno == ENODATA || errno == ENOTSUP) return TRUE;
    return FailWithErrno();
  }
  char buf[16];
  // Sixteen bytes hold "0x", eight hex digits and the terminator, enough for any 32-bit value.
  int n = std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(*bits));
  if (setxattr(os.c_str(), kDosXattr, buf, static_cast<std::size_t>(n), 0) == 0) return TRUE;
  // Without extended attributes only read-only (the write bits) and archive can be kept.
  if (errno == ENOTSUP && !(*bits & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) return TRUE;
  return FailWithErrno();
}

// For folders the stored bits, read-only included, are kept, archive is dropped and DIRECTORY is
// added. For files the stored read-only bit is replaced by the mode: read-only when no write bit
// is set at all. Archive is added only when no attribute is stored. Example: a file with mode 0444
// and stored "0x2" gives hidden plus read-only, without archive. Mode 0644 and no attribute gives
// archive. A result of zero is reported as NORMAL.
DWORD AttributesOf(const std::string& os, const struct stat& st) {
  std::optional<DWORD> stored = ReadDosXattr(os);
  DWORD a = stored.value_or(0);
  if (S_ISDIR(st.st_mode)) {
    a = (a & ~FILE_ATTRIBUTE_ARCHIVE) | FILE_ATTRIBUTE_DIRECTORY;
  } else {
    a &= ~FILE_ATTRIBUTE_READONLY;
    if ((st.st_mode & 0222) == 0) a |= FILE_ATTRIBUTE_READONLY;
    if (!stored) a |= FILE_ATTRIBUTE_ARCHIVE;
  }
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

// Folders report size zero. fileId XORs the device number, shifted up 40 bits, into the inode
// number, so entries with equal inodes on different devices get different ids.
FindData DataOf(const std::string& os, const struct stat& st, std::string name) {
  FindData d;
  d.attributes = AttributesOf(os, st);
  d.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  d.lastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  d.changeTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  d.name = std::move(name);
  d.fileId = (static_cast<std::uint64_t>(st.st_dev) << 40) ^ static_cast<std::uint64_t>(st.st_ino);
  return d;
}

// Expects a path with no trailing slash, as ToOsPath leaves it: "a" gives ".", "/a" gives "/",
// "/x/a" gives "/x".
std::string OsParent(const std::string& os) {
  std::size_t sep = os.rfind('/');
  if (sep == std::string::npos) return ".";
  if (sep == 0) return "/";
  return os.substr(0, sep);
}

// stat follows links, so a link to a folder counts as a folder.
bool IsDir(const std::string& os) {
  struct stat st;
  return stat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT means a missing file when its folder exists, else a missing path, as Windows tells them.
BOOL FailMissing(const std::string& os, int err) {
  // Example: opening "/x/y" when "/x" exists gives FILE_NOT_FOUND; when "/x" is missing it gives
  // PATH_NOT_FOUND.
  if (err == ENOENT) return Fail(IsDir(OsParent(os)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  if (err == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
  return Fail(ErrorFromErrno(err));
}

// Works on the caller's cp932 path, not the OS form, so the name keeps the caller's spelling.
// Trailing separators are removed first, so "dir\name\" yields "name". With no separator left, the
// whole trimmed path is the name.
std::string LastComponent(const std::string& cp932Path) {
  std::string p = cp932Path;
  while (p.size() > 1 && path::EndsWithSeparator(p)) p.pop_back();
  std::size_t sep = path::LastSeparator(p);
  return sep == std::string::npos ? p : p.substr(sep + 1);
}

// Owns the descriptor and closes it on destruction unless Close already did.
class FdStream : public Stream {
 public:
  explicit FdStream(int fd) : fd_(fd) {}
  ~FdStream() override {
    if (fd_ >= 0) ::close(fd_);
  }
  // Retries when a signal interrupts the read. It returns 0 at end of file and -1 with the last
  // error set on failure.
  long long Read(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return n;
      if (errno != EINTR) {
        FailWithErrno();
        return -1;
      }
    }
  }
  // Loops over short writes until every byte is written, retrying after interruptions.
  BOOL Write(const char* data, std::size_t size) override {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return FailWithErrno();
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return TRUE;
  }
  BOOL Close() override {
    // fd_ is cleared before close, so the destructor never closes the descriptor a second time,
    // even when this close fails.
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) return FailWithErrno();
    return TRUE;
  }
  BOOL Seek(std::uint64_t offset) override {
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? FailWithErrno() : TRUE;
  }
  bool WritesBeside() const override { return true; }
  // Reports false after Close or when fstat fails; the outputs are then left untouched.
  bool Info(std::uint64_t& size, std::uint64_t& lastWriteTime) override {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    lastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
  }

 private:
  int fd_;
};

// Maps statfs's file-system type to a name; any type not in the table yields an empty string.
const char* FileSystemName(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0xEF53: return "ext4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x01021994: return "tmpfs";
    case 0x794C7630: return "overlay";
    case 0x6969: return "nfs";
    case 0xFF534D42: return "cifs";
    case 0xFE534D42: return "smb2";
    case 0x4D44: return "vfat";
    case 0x2011BAB0: return "exfat";
    case 0x5346544E: return "ntfs";
    case 0x65735546: return "fuse";
    case 0x2FC12FC1: return "zfs";
    default: return "";
  }
}

class LocalFs : public Backend {
 public:
  // Each entry is stat'ed through links. TakeListedName turns its OS name into the caller's form
  // or a refusal. "." and ".." are dropped silently, an entry that vanished between readdir and
  // stat is dropped, and unnamable entries and dangling links go to refused when the caller passes
  // one. self only has its name cleared here.
  BOOL List(const std::string& folder, std::vector<FindData>& out, std::vector<RefusedName>* refused,
            FindData* self) override {
    if (self) self->name.clear();  // a stat of the folder costs as little as reading its "."
    std::string os;
    if (!ToOsPath(folder, os)) return FALSE;
    DIR* dir = opendir(os.c_str());
    if (!dir) return FailMissing(os, errno);
    // Joining at the root must not produce "//name".
    std::string prefix = os == "/" ? "/" : os + "/";
    while (struct dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      std::string cpName;
      RefusedName refusal;
      const bool named = TakeListedName(name, cpName, refusal);
      if (!named && refusal.reason == ERROR_SUCCESS) continue;  // "." and ".."
      std::string full = prefix + name;
      struct stat st;
      if (stat(full.c_str(), &st) != 0) {
        // A link that leads nowhere is told (as the file it names), a vanished entry is not.
        const int err = errno;
        struct stat lst;
        // Without a refused list, and for any entry that is not a link, a failed stat simply skips
        // the entry.
        if (!refused || lstat(full.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) continue;
        RefusedName dangling;
        // The link's own lstat data is reported under its cp932 name or, when it cannot be named,
        // under the refusal's shown form; the reason is the error stat gave.
        dangling.data = DataOf(full, lst, named ? cpName : refusal.data.name);
        dangling.reason = ErrorFromErrno(err);
        refused->push_back(std::move(dangling));
        continue;
      }
      if (!named) {
        // A name the caller cannot name: told, never handed on.
        if (refused) {
          const std::string shown = refusal.data.name;
          refusal.data = DataOf(full, st, shown);
          refused->push_back(std::move(refusal));
        }
        continue;
      }
      FindData d = DataOf(full, st, cpName);
      struct stat lst;
      // Some file systems report DT_UNKNOWN, so lstat settles it then. Only a link that leads to a
      // folder gets REPARSE_POINT; a link to a file is listed as a plain file.
      const bool link = e->d_type == DT_LNK || (e->d_type == DT_UNKNOWN && lstat(full.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode));
      if (link && S_ISDIR(st.st_mode)) d.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
      out.push_back(std::move(d));
    }
    closedir(dir);
    return TRUE;
  }

  BOOL Stat(const std::string& path, FindData& out) override {
    std::string os;
    if (!ToOsPath(path, os)) return FALSE;
    struct stat st;
    if (stat(os.c_str(), &st) != 0) return FailMissing(os, errno);
    // The name comes from the caller's path, not from the file system's spelling.
    out = DataOf(os, st, LastComponent(path));
    return TRUE;
  }

  // A destination's look-up as Windows makes it: a name that differs only in case is the same
  // file, found under the spelling its folder has.
  BOOL Lookup(const std::string& path, FindData& out) override {
    // Only FILE_NOT_FOUND, which means the folder exists, leads to the case-blind scan;
    // PATH_NOT_FOUND and every other error is returned from Stat as it is.
    if (Stat(path, out)) return TRUE;
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return FALSE;
    std::string name;
    const std::size_t sep = path::LastSeparator(path);
    name = sep == std::string::npos ? path : path.substr(sep + 1);
    // No separator means the current folder. A separator at position 0 keeps that one character as
    // the folder, the root. Example: "dir\File" gives folder "dir" and name "File".
    const std::string folder = sep == std::string::npos ? "." : (sep == 0 ? path.substr(0, 1) : path.substr(0, sep));
    std::vector<FindData> all;
    // A path ending in a separator leaves an empty name. A failed listing is reported as not found
    // too, replacing List's own error.
    if (name.empty() || !List(folder, all, nullptr, nullptr)) return Fail(ERROR_FILE_NOT_FOUND);
    for (FindData& d : all) {
      // The first case-blind match in readdir order wins.
      if (cp932::EqualsNoCase(d.name, name)) {
        out = std::move(d);
        return TRUE;
      }
    }
    return Fail(ERROR_FILE_NOT_FOUND);
  }

  BOOL SetAttributes(const std::string& path, DWORD attributes) override {
    std::string os;
    if (!ToOsPath(path, os)) return FALSE;
    struct stat st;
    if (stat(os.c_str(), &st) != 0) return FailMissing(os, errno);
    // Only read-only, hidden, system and archive are stored; any other bit passed in is ignored.
    DWORD bits = attributes & kXattrBits;
    if (S_ISDIR(st.st_mode)) {
      // Folders have no archive bit. When nothing is left, the attribute is removed rather than
      // stored as zero.
      bits &= ~FILE_ATTRIBUTE_ARCHIVE;
      return WriteDosXattr(os, bits ? std::optional<DWORD>(bits) : std::nullopt);
    }
    bool readOnly = bits & FILE_ATTRIBUTE_READONLY;
    bool isReadOnly = (st.st_mode & 0222) == 0;
    // The attribute is written while the file is still writable: a user attribute needs
    // write access to the file.
    if (readOnly) {
      if (!WriteDosXattr(os, bits)) return FALSE;
      // Masking with 07555 clears all three write bits and keeps the rest: 0644 becomes 0444.
      if (!isReadOnly && chmod(os.c_str(), st.st_mode & 07555) != 0) return FailWithErrno();
      return TRUE;
    }
    // Only the owner's write bit is restored: 0444 becomes 0644. This happens before the attribute
    // is written, for the reason given above.
    if (isReadOnly && chmod(os.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return FailWithErrno();
    // For a file, zero bits are still written as "0x0", not removed, so the file stops counting as
    // archive and reads back as NORMAL.
    return WriteDosXattr(os, bits);
  }

  BOOL MakeDirectory(const std::string& path) override {
    std::string os;
    if (!ToOsPath(path, os)) return FALSE;
    // The mode is reduced by the process umask.
    if (mkdir(os.c_str(), 0777) == 0) return TRUE;
    // ENOENT here means a missing parent folder.
    if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return FailWithErrno();
  }

  BOOL RemoveFile(const std::string& path) override {
    std::string os;
    if (!ToOsPath(path, os)) return FALSE;
    if (unlink(os.c_str()) == 0) return TRUE;
    // unlink refuses a folder with EISDIR, which is reported as access denied.
    if (errno == EISDIR) return Fail(ERROR_ACCESS_DENIED);
    return FailMissing(os, errno);
  }

  BOOL RemoveDirectory(const std::string& path) override {
    std::string os;
    if (!ToOsPath(path, os)) return FALSE;
    if (rmdir(os.c_str()) == 0) return TRUE;
    // rmdir on a file gives ENOTDIR, reported as ERROR_DIRECTORY.
    if (errno == ENOTDIR) return Fail(ERROR_DIRECTORY);
    return FailMissing(os, errno);
  }

  BOOL Rename(const std::string& from, const std::string& to, bool replace) override {
    std::string a, b;
    if (!ToOsPath(from, a) || !ToOsPath(to, b)) return FALSE;
    if (!replace) {
      // RENAME_NOREPLACE makes the kernel refuse an existing destination in the same call.
      if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
      if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
      // EINVAL or ENOSYS means the kernel or file system does not support the flag, so the code
      // falls back to checking the destination first.
      if (errno != EINVAL && errno != ENOSYS) return FailMissing(a, errno);
      struct stat st;
      // lstat is used, so even a dangling link at the destination counts as existing.
      if (lstat(b.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
    }
    if (rename(a.c_str(), b.c_str()) == 0) return TRUE;
    // Replacing a folder, a non-empty folder or a folder with a file is reported as access denied.
    if (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) return Fail(ERROR_ACCESS_DENIED);
    return FailMissing(a, errno);
  }

  std::unique_ptr<Stream> Open(const std::string& path, OpenMode mode) override {
    std::string os;
    if (!ToOsPath(path, os)) return nullptr;
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::Read: flags |= O_RDONLY | O_NONBLOCK; break;  // a named pipe never blocks the open
      case OpenMode::CreateNew:
      case OpenMode::CreatePrivate: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
      case OpenMode::CreateAlways: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
      case OpenMode::WriteExisting: flags |= O_WRONLY; break;
    }
    // CreatePrivate gives the owner alone read and write access; the other modes create with 0666
    // reduced by the umask.
    int fd = ::open(os.c_str(), flags, mode == OpenMode::CreatePrivate ? 0600 : 0666);
    if (fd < 0) {
      int err = errno;
      // EEXIST only comes from the O_EXCL modes.
      if (err == EEXIST) {
        SetLastError(ERROR_FILE_EXISTS);
      } else if (err == EISDIR) {
        SetLastError(ERROR_ACCESS_DENIED);
      } else {
        FailMissing(os, err);
      }
      return nullptr;
    }
    struct stat st;
    // Only plain files are read: a folder, named pipe or device is refused.
    if (fstat(fd, &st) == 0 && (S_ISDIR(st.st_mode) || (mode == OpenMode::Read && !S_ISREG(st.st_mode)))) {
      ::close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    // The non-blocking flag only guarded the open; it is cleared so reads of the regular file
    // block as usual.
    if (mode == OpenMode::Read) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<FdStream>(fd);
  }

  // UTIME_OMIT leaves the access time as it is. Flags 0 make utimensat follow a link to its
  // target.
  BOOL SetWriteTime(const std::string& path, std::uint64_t fileTime) override {
    std::string os;
    if (!ToOsPath(path, os)) return FALSE;
    std::int64_t sec;
    long nsec;
    UnixFromFileTime(fileTime, sec, nsec);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(sec);
    times[1].tv_nsec = nsec;
    if (utimensat(AT_FDCWD, os.c_str(), times, 0) == 0) return TRUE;
    return FailMissing(os, errno);
  }

  // The fragment size is the unit, with the block size used when it is zero. Sectors are always
  // reported as 512 bytes and a cluster as the unit in whole sectors, at least one. Example: unit
  // 4096 gives 8 sectors per cluster, and 1 GiB free to the caller gives 262144 free clusters.
  // Cluster counts are capped at the largest 32-bit value.
  BOOL DiskFree(const std::string& path, DiskSpace& out) override {
    std::string os;
    if (!ToOsPath(path, os)) return FALSE;
    struct statvfs v;
    if (statvfs(os.c_str(), &v) != 0) return FailMissing(os, errno);
    std::uint64_t unit = v.f_frsize ? v.f_frsize : v.f_bsize;
    out.total = static_cast<std::uint64_t>(v.f_blocks) * unit;
    out.totalFree = static_cast<std::uint64_t>(v.f_bfree) * unit;
    out.freeToCaller = static_cast<std::uint64_t>(v.f_bavail) * unit;
    out.bytesPerSector = 512;
    out.sectorsPerCluster = static_cast<DWORD>(unit >= 512 ? unit / 512 : 1);
    std::uint64_t cluster = static_cast<std::uint64_t>(out.bytesPerSector) * out.sectorsPerCluster;
    out.freeClusters = static_cast<DWORD>(std::min<std::uint64_t>(out.freeToCaller / cluster, 0xFFFFFFFFu));
    out.totalClusters = static_cast<DWORD>(std::min<std::uint64_t>(out.total / cluster, 0xFFFFFFFFu));
    return TRUE;
  }

  // The label stays empty after the reset. The serial number is the file-system id cut to 32 bits,
  // and the type name comes from FileSystemName.
  BOOL Volume(const std::string& path, VolumeInfo& out) override {
    std::string os;
    if (!ToOsPath(path, os)) return FALSE;
    struct statvfs v;
    struct statfs f;
    if (statvfs(os.c_str(), &v) != 0 || statfs(os.c_str(), &f) != 0) return FailMissing(os, errno);
    out = VolumeInfo{};
    out.fileSystem = FileSystemName(f.f_type);
    out.serialNumber = static_cast<DWORD>(v.f_fsid);
    out.maxComponentLength = static_cast<DWORD>(v.f_namemax);
    // Case-sensitive search, case-preserved and Unicode names.
    out.flags = 0x1 | 0x2 | 0x4;
    if (v.f_flag & ST_RDONLY) out.flags |= 0x80000;  // read-only volume
    return TRUE;
  }

  // Only a path that normalizes to "/" is a root.
  bool IsRoot(const std::string& folder) override {
    std::string os;
    return ToOsPath(folder, os) && os == "/";
  }

  char Separator() const override { return '/'; }

  // Every pair of local paths counts as one volume.
  bool SameVolume(const std::string& a, const std::string& b) override { return true; }
};

}  // namespace
}  // namespace plat::fs::detail

namespace plat::fs {
// An empty path fails with PATH_NOT_FOUND and a name that does not convert from cp932 with
// INVALID_NAME. Backslashes become slashes, runs of separators collapse to one, and trailing ones
// are removed unless the path is the root alone. Example: "a\\b\" becomes "a/b" and "\" becomes
// "/".
bool ToOsPath(const std::string& path, std::string& os) {
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  auto utf8 = cp932::ToUtf8(path);
  if (!utf8) return Fail(ERROR_INVALID_NAME);
  os.clear();
  os.reserve(utf8->size());
  for (char c : *utf8) {
    char s = c == '\\' ? '/' : c;
    if (s == '/' && !os.empty() && os.back() == '/') continue;
    os.push_back(s);
  }
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  return true;
}
}  // namespace plat::fs

namespace plat::fs::detail {
// One shared instance, built on first use.
Backend& LocalBackend() {
  static LocalFs fs;
  return fs;
}

}  // namespace plat::fs::detail
