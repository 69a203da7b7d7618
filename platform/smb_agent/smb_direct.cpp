// The share backend inside an agent: libsmbclient on one context, one thread, no locks. The
// context logs on to the agent's one server with the credentials it was given. DOS attributes
// come from listings and from libsmbclient's stat mode (write bit: not read-only; execute bits:
// archive, system, hidden) and are set through "system.dos_attr.mode"; last-write times through
// smbc_utimes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/cp932.h"
#include "platform/fs_backend.h"
#include "platform/last_error.h"
#include "platform/smb_agent/smb_direct.h"
#include "platform/smb_agent/step_aside.h"

namespace plat::fs::detail {
namespace {

// A share path resolved for one call: its URL and the agent's context.
struct Target {
  smb::SharePath path;
  std::string url;
  SMBCCTX* ctx = nullptr;
  std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now();
  // The server answered: the connection stands.
  BOOL Done() {
    agent::MarkConnected();
    agent::NoteAnswer(std::chrono::steady_clock::now() - asked);
    return TRUE;
  }
};

bool Resolve(const std::string& path, Target& t) {
  if (!smb::ParseSharePath(path, t.path)) return false;
  if (!smb::BuildUrl(t.path, t.url)) return false;
  t.ctx = agent::Context();
  if (!t.ctx) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}

BOOL FailSmb(int err) { return Fail(agent::ErrorFromSmbErrno(err)); }

// ENOENT is a missing file when its folder exists, a missing path when not, and a missing
// share at the share itself.
BOOL FailMissing(const Target& t, int err) {
  if (err != ENOENT) return FailSmb(err);
  if (t.path.parts.empty()) return Fail(ERROR_BAD_NET_NAME);
  std::string parent;
  if (!smb::BuildUrl(t.path, parent, t.path.parts.size() - 1)) return FALSE;
  struct stat st;
  if (smbc_getFunctionStat(t.ctx)(t.ctx, parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return Fail(ERROR_FILE_NOT_FOUND);
  }
  return Fail(t.path.parts.size() == 1 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
}

// A file that another client is removing or replacing keeps its name until every handle on it
// is closed; meanwhile the server refuses to open or rename it with a status the client reports
// as EINVAL: the file is in use.
BOOL FailInUse(const Target& t, int err) {
  if (err == EINVAL && !t.path.parts.empty()) return Fail(ERROR_SHARING_VIOLATION);
  return FailMissing(t, err);
}

// The same status on a file whose name is about to go (another client removes it: a job of
// another console took it for a leftover): the file is as good as gone.
BOOL FailGoing(const Target& t, int err) {
  if (err == EINVAL && !t.path.parts.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  return FailMissing(t, err);
}

DWORD AttributesFromMode(mode_t mode) {
  if (S_ISDIR(mode)) return FILE_ATTRIBUTE_DIRECTORY;
  DWORD a = 0;
  if (!(mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (mode & S_IXUSR) a |= FILE_ATTRIBUTE_ARCHIVE;
  if (mode & S_IXGRP) a |= FILE_ATTRIBUTE_SYSTEM;
  if (mode & S_IXOTH) a |= FILE_ATTRIBUTE_HIDDEN;
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

DWORD AttributesFromDos(unsigned dos) {
  DWORD a = dos & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                   FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE);
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

std::string LastName(const Target& t) { return t.path.parts.empty() ? t.path.share : t.path.parts.back(); }

// What a stat of a file or folder tells, its name aside.
FindData DataFromStat(const struct stat& st) {
  FindData d;
  d.attributes = AttributesFromMode(st.st_mode);
  d.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  d.lastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  d.fileId = static_cast<std::uint64_t>(st.st_ino);
  d.changeTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  return d;
}

BOOL StatUrl(SMBCCTX* ctx, const std::string& url, struct stat& st) {
  errno = 0;
  if (smbc_getFunctionStat(ctx)(ctx, url.c_str(), &st) == 0) return TRUE;
  return FALSE;
}

// A share's volume is queried once for its facts and its free space: the answer serves each of
// the two once, within two seconds; the answer a share check asked for serves them whenever they
// come (the check stands for the connection the job makes just before them).
enum class VfsUse { kVolume, kDisk };
struct KeptVolume {
  std::string url;
  std::optional<std::chrono::steady_clock::time_point> until;  // none: until both have used it
  struct statvfs v;
  bool used[2] = {false, false};
};
std::optional<KeptVolume> g_keptVolume;

void KeepVolume(const std::string& url, const struct statvfs& v, std::optional<VfsUse> usedFor) {
  g_keptVolume = KeptVolume{url, std::chrono::steady_clock::now() + std::chrono::seconds(2), v};
  if (usedFor) g_keptVolume->used[static_cast<int>(*usedFor)] = true;
}

bool TakeKeptVolume(const std::string& url, VfsUse use, struct statvfs& v) {
  if (!g_keptVolume || g_keptVolume->url != url || g_keptVolume->used[static_cast<int>(use)] ||
      (g_keptVolume->until && std::chrono::steady_clock::now() > *g_keptVolume->until)) {
    return false;
  }
  v = g_keptVolume->v;
  g_keptVolume->used[static_cast<int>(use)] = true;
  return true;
}

// A folder's volume: libsmbclient asks it only on an open handle, and its one handle on a folder
// is the folder's listing (smbc_statvfs looks the path up first as well). errno on failure.
bool FolderVolume(SMBCCTX* ctx, const std::string& url, struct statvfs& v) {
  errno = 0;
  SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, url.c_str());
  if (!dir) return false;
  const bool ok = smbc_getFunctionFstatVFS(ctx)(ctx, dir, &v) == 0;
  const int err = errno;
  smbc_getFunctionClosedir(ctx)(ctx, dir);
  errno = err;
  return ok;
}

class SmbStream : public Stream {
 public:
  SmbStream(SMBCCTX* ctx, SMBCFILE* file) : ctx_(ctx), file_(file) {}
  ~SmbStream() override {
    if (file_) smbc_getFunctionClose(ctx_)(ctx_, file_);
  }
  long long Read(char* buffer, std::size_t size) override {
    errno = 0;
    ssize_t n = smbc_getFunctionRead(ctx_)(ctx_, file_, buffer, size);
    if (n < 0) {
      FailSmb(errno);
      return -1;
    }
    return n;
  }
  BOOL Write(const char* data, std::size_t size) override {
    while (size > 0) {
      errno = 0;
      ssize_t n = smbc_getFunctionWrite(ctx_)(ctx_, file_, data, size);
      if (n <= 0) return FailSmb(n < 0 ? errno : EIO);
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return TRUE;
  }
  BOOL Close() override {
    SMBCFILE* f = file_;
    file_ = nullptr;
    errno = 0;
    if (f && smbc_getFunctionClose(ctx_)(ctx_, f) != 0) return FailSmb(errno);
    return TRUE;
  }
  BOOL Seek(std::uint64_t offset) override {
    errno = 0;
    if (smbc_getFunctionLseek(ctx_)(ctx_, file_, static_cast<off_t>(offset), SEEK_SET) < 0) return FailSmb(errno);
    return TRUE;
  }
  // Asks the server (one request).
  bool Info(std::uint64_t& size, std::uint64_t& lastWriteTime) override {
    FindData d;
    if (!Describe(d)) return false;
    size = d.size;
    lastWriteTime = d.lastWriteTime;
    return true;
  }
  bool Describe(FindData& out) override {
    struct stat st;
    errno = 0;
    if (!file_ || smbc_getFunctionFstat(ctx_)(ctx_, file_, &st) != 0) return false;
    out = DataFromStat(st);
    return true;
  }

 private:
  SMBCCTX* ctx_;
  SMBCFILE* file_;
};

FindData ListedData(const libsmb_file_info& info, const struct stat& st, const char* name) {
  FindData d;
  d.name = name;
  d.attributes = AttributesFromDos(info.attrs);
  d.size = (d.attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : info.size;
  d.lastWriteTime = FileTimeFromUnix(info.mtime_ts.tv_sec, info.mtime_ts.tv_nsec);
  d.fileId = static_cast<std::uint64_t>(st.st_ino);
  d.changeTime = FileTimeFromUnix(info.ctime_ts.tv_sec, info.ctime_ts.tv_nsec);
  return d;
}

class SmbFs : public Backend {
 public:
  // The folders old files stepped aside into are never listed; one untouched for
  // kAbandonedTemporaryMinutes was left by a cut replace: it is settled (agent::SettleAside) and
  // the folder listed again.
  BOOL List(const std::string& folder, std::vector<FindData>& out, std::vector<RefusedName>* refused,
            FindData* self) override {
    std::vector<std::string> abandoned;
    if (!ListOnce(folder, out, refused, self, &abandoned)) return FALSE;
    if (abandoned.empty()) return TRUE;
    Target t;
    if (!Resolve(folder, t)) return FALSE;
    bool back = false;
    for (const std::string& name : abandoned) {
      smb::SharePath aside = t.path;
      aside.parts.push_back(name);
      back = agent::SettleAside(t.ctx, aside) || back;
    }
    if (!back) return TRUE;
    out.clear();
    if (refused) refused->clear();
    return ListOnce(folder, out, refused, self, nullptr);
  }

  BOOL ListOnce(const std::string& folder, std::vector<FindData>& out, std::vector<RefusedName>* refused,
                FindData* self, std::vector<std::string>* abandoned) {
    if (self) self->name.clear();
    Target t;
    if (!Resolve(folder, t)) return FALSE;
    const std::uint64_t now = FileTimeNow();
    constexpr std::uint64_t kAge = std::uint64_t(kAbandonedTemporaryMinutes) * 60 * 10000000;
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(t.ctx)(t.ctx, t.url.c_str());
    if (!dir) {
      int err = errno;
      if (err == ENOENT || err == ENOTDIR) return Fail(t.path.parts.empty() ? ERROR_BAD_NET_NAME : ERROR_PATH_NOT_FOUND);
      // The client refuses the whole listing when the server sends one name that no Windows
      // name can be (a backslash in it); it hands over none of the other entries.
      if (err == EINVAL) return Fail(ERROR_INVALID_NAME);
      return FailSmb(err);
    }
    auto readdir = smbc_getFunctionReaddirPlus2(t.ctx);
    struct stat st;
    while (const struct libsmb_file_info* info = readdir(t.ctx, dir, &st)) {
      if (!info->name) continue;
      std::string name = info->name;
      if (name == ".") {
        // The folder itself: what a stat of it would ask the server again.
        if (self) *self = ListedData(*info, st, ".");
        continue;
      }
      if ((info->attrs & FILE_ATTRIBUTE_DIRECTORY) && agent::IsAsideFolderName(name)) {
        const FindData d = ListedData(*info, st, "");
        if (abandoned && d.lastWriteTime != 0 && d.lastWriteTime <= now && now - d.lastWriteTime >= kAge) {
          if (auto cp = cp932::FromUtf8(name)) abandoned->push_back(*cp);
        }
        continue;
      }
      // A name that could leave its folder, or that code page 932 cannot hold, is never handed
      // on, whatever the server sends: it is told as refused.
      std::string cpName;
      RefusedName refusal;
      const bool named = TakeListedName(name, cpName, refusal);
      if (!named && refusal.reason == ERROR_SUCCESS) continue;
      FindData d = ListedData(*info, st, "");
      if (!named) {
        if (refused) {
          d.name = refusal.data.name;
          refusal.data = d;
          refused->push_back(std::move(refusal));
        }
        continue;
      }
      d.name = cpName;
      out.push_back(std::move(d));
    }
    smbc_getFunctionClosedir(t.ctx)(t.ctx, dir);
    return t.Done();
  }

  BOOL Stat(const std::string& path, FindData& out) override { return StatAs(path, out, true); }

  BOOL Lookup(const std::string& path, FindData& out) override { return StatAs(path, out, false); }

  BOOL StatAs(const std::string& path, FindData& out, bool tellMissingFolder) {
    Target t;
    if (!Resolve(path, t)) return FALSE;
    struct stat st;
    if (!StatUrl(t.ctx, t.url, st)) {
      if (!tellMissingFolder && errno == ENOENT && !t.path.parts.empty()) return Fail(ERROR_FILE_NOT_FOUND);
      return FailInUse(t, errno);
    }
    out = DataFromStat(st);
    out.name = LastName(t);
    return t.Done();
  }

  BOOL SetAttributes(const std::string& path, DWORD attributes) override {
    Target t;
    if (!Resolve(path, t)) return FALSE;
    struct stat st;
    if (!StatUrl(t.ctx, t.url, st)) return FailGoing(t, errno);
    DWORD bits = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE);
    if (S_ISDIR(st.st_mode)) bits |= FILE_ATTRIBUTE_DIRECTORY;
    // libsmbclient takes 0 and FILE_ATTRIBUTE_NORMAL as "leave unchanged"; archive alone is
    // the nearest it can set to "no attribute".
    if (bits == 0) bits = FILE_ATTRIBUTE_ARCHIVE;
    char value[16];
    int n = std::snprintf(value, sizeof value, "0x%x", static_cast<unsigned>(bits));
    errno = 0;
    if (smbc_getFunctionSetxattr(t.ctx)(t.ctx, t.url.c_str(), "system.dos_attr.mode", value,
                                       static_cast<std::size_t>(n), 0) != 0) {
      return FailGoing(t, errno);
    }
    return t.Done();
  }

  BOOL MakeDirectory(const std::string& path) override {
    Target t;
    if (!Resolve(path, t)) return FALSE;
    if (t.path.parts.empty()) return Fail(ERROR_ALREADY_EXISTS);
    errno = 0;
    if (smbc_getFunctionMkdir(t.ctx)(t.ctx, t.url.c_str(), 0777) == 0) return t.Done();
    int err = errno;
    if (err == EEXIST) {
      t.Done();
      return Fail(ERROR_ALREADY_EXISTS);
    }
    if (err == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return FailSmb(err);
  }

  // A copy's temporary file goes once its copy failed or was cut off: an old file its copy had
  // stepped aside goes back first where its name is free.
  BOOL RemoveFile(const std::string& path) override {
    Target t;
    if (!Resolve(path, t)) return FALSE;
    if (t.path.parts.empty()) return Fail(ERROR_ACCESS_DENIED);
    const std::string asideName = agent::AsideFolderOf(t.path.parts.back());
    if (!asideName.empty()) {
      smb::SharePath aside = t.path;
      aside.parts.back() = asideName;
      agent::SettleAside(t.ctx, aside);
    }
    errno = 0;
    if (smbc_getFunctionUnlink(t.ctx)(t.ctx, t.url.c_str()) == 0) return t.Done();
    int err = errno;
    if (err == EISDIR || err == EINVAL) return Fail(ERROR_ACCESS_DENIED);
    return FailMissing(t, err);
  }

  BOOL RemoveDirectory(const std::string& path) override {
    Target t;
    if (!Resolve(path, t)) return FALSE;
    if (t.path.parts.empty()) return Fail(ERROR_ACCESS_DENIED);
    errno = 0;
    if (smbc_getFunctionRmdir(t.ctx)(t.ctx, t.url.c_str()) == 0) return t.Done();
    int err = errno;
    if (err == ENOTDIR) return Fail(ERROR_DIRECTORY);
    return FailMissing(t, err);
  }

  // libsmbclient renames onto an existing name by removing the file there first, which can leave
  // the name empty: a rename never goes onto a file. Without replace the caller found the name free
  // (a file another client made there meanwhile is replaced as the client does). replace: the old
  // file steps aside first (agent::ReplaceSteppingAside) and comes back if the new one cannot take
  // its place. ERROR_ALREADY_EXISTS when another file holds the name.
  BOOL Rename(const std::string& from, const std::string& to, bool replace) override {
    Target a;
    smb::SharePath toPath;
    std::string toUrl;
    if (!smb::ParseSharePath(to, toPath) || !smb::BuildUrl(toPath, toUrl)) return FALSE;
    if (!Resolve(from, a)) return FALSE;
    if (replace && !toPath.parts.empty()) {
      bool nameFree = false;
      const int err = agent::ReplaceSteppingAside(a.ctx, a.path, toPath, nameFree);
      if (!nameFree) {
        if (err == 0) return a.Done();
        return err == EEXIST ? Fail(ERROR_ALREADY_EXISTS) : FailInUse(a, err);
      }
    }
    errno = 0;
    if (smbc_getFunctionRename(a.ctx)(a.ctx, a.url.c_str(), a.ctx, toUrl.c_str()) == 0) return a.Done();
    const int err = errno;
    if (err != EEXIST) return FailInUse(a, err);
    a.Done();
    return Fail(ERROR_ALREADY_EXISTS);
  }

  std::unique_ptr<Stream> Open(const std::string& path, OpenMode mode) override {
    Target t;
    if (!Resolve(path, t)) return nullptr;
    if (t.path.parts.empty()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    int flags = 0;
    switch (mode) {
      case OpenMode::Read: flags = O_RDONLY; break;
      case OpenMode::CreateNew:
      case OpenMode::CreatePrivate: flags = O_WRONLY | O_CREAT | O_EXCL; break;
      case OpenMode::CreateAlways: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
      case OpenMode::WriteExisting: flags = O_WRONLY; break;
    }
    errno = 0;
    // A file read (a copy's source, a helper's range of it) refuses writers while it is open: one
    // already there makes the open fail as a file in use, one that comes later is refused.
    const bool read = mode == OpenMode::Read;
    if (read) smbc_setOptionOpenShareMode(t.ctx, SMBC_SHAREMODE_DENY_WRITE);
    SMBCFILE* f = smbc_getFunctionOpen(t.ctx)(t.ctx, t.url.c_str(), flags, 0666);
    const int openErr = errno;
    if (read) smbc_setOptionOpenShareMode(t.ctx, SMBC_SHAREMODE_DENY_NONE);
    errno = openErr;
    if (!f) {
      int err = errno;
      if (err == EEXIST) {
        SetLastError(ERROR_FILE_EXISTS);
      } else if (err == EISDIR) {
        SetLastError(ERROR_ACCESS_DENIED);
      } else {
        FailInUse(t, err);
      }
      return nullptr;
    }
    t.Done();
    return std::make_unique<SmbStream>(t.ctx, f);
  }

  // The client sets both times at once: the access time is read first, unless the file was just
  // written and its access time is now.
  BOOL SetWriteTime(const std::string& path, std::uint64_t fileTime) override { return SetTimes(path, fileTime, false); }

  BOOL SetWriteTimeOfNew(const std::string& path, std::uint64_t fileTime) override {
    return SetTimes(path, fileTime, true);
  }

  BOOL SetTimes(const std::string& path, std::uint64_t fileTime, bool accessedNow) {
    Target t;
    if (!Resolve(path, t)) return FALSE;
    struct timeval tv[2];
    if (accessedNow) {
      gettimeofday(&tv[0], nullptr);
    } else {
      struct stat st;
      if (!StatUrl(t.ctx, t.url, st)) return FailGoing(t, errno);
      tv[0].tv_sec = st.st_atim.tv_sec;
      tv[0].tv_usec = st.st_atim.tv_nsec / 1000;
    }
    std::int64_t sec;
    long nsec;
    UnixFromFileTime(fileTime, sec, nsec);
    tv[1].tv_sec = static_cast<time_t>(sec);
    tv[1].tv_usec = nsec / 1000;
    errno = 0;
    if (smbc_getFunctionUtimes(t.ctx)(t.ctx, t.url.c_str(), tv) == 0) return t.Done();
    return FailGoing(t, errno);
  }

  BOOL DiskFree(const std::string& path, DiskSpace& out) override {
    struct statvfs v;
    if (!StatVfs(path, v, VfsUse::kDisk)) return FALSE;
    // libsmbclient reports bytes per sector as f_bsize and sectors per cluster as f_frsize.
    std::uint64_t sector = v.f_bsize ? v.f_bsize : 512;
    std::uint64_t perCluster = v.f_frsize ? v.f_frsize : 1;
    std::uint64_t cluster = sector * perCluster;
    out.total = static_cast<std::uint64_t>(v.f_blocks) * cluster;
    out.totalFree = static_cast<std::uint64_t>(v.f_bfree) * cluster;
    out.freeToCaller = static_cast<std::uint64_t>(v.f_bavail) * cluster;
    out.bytesPerSector = static_cast<DWORD>(sector);
    out.sectorsPerCluster = static_cast<DWORD>(perCluster);
    out.freeClusters = static_cast<DWORD>(std::min<std::uint64_t>(v.f_bavail, 0xFFFFFFFFu));
    out.totalClusters = static_cast<DWORD>(std::min<std::uint64_t>(v.f_blocks, 0xFFFFFFFFu));
    return TRUE;
  }

  BOOL Volume(const std::string& path, VolumeInfo& out) override {
    struct statvfs v;
    if (!StatVfs(path, v, VfsUse::kVolume)) return FALSE;
    // The client learns no label, file-system name or serial number of a share's volume.
    out = VolumeInfo{};
    out.maxComponentLength = static_cast<DWORD>(v.f_namemax);
    out.flags = 0x2 | 0x4;  // case-preserved and Unicode names: every SMB2 server keeps both
    if (!(v.f_flag & SMBC_VFS_FEATURE_CASE_INSENSITIVE)) out.flags |= 0x1;
    if (v.f_flag & SMBC_VFS_FEATURE_RDONLY) out.flags |= 0x80000;
    return TRUE;
  }

  bool IsRoot(const std::string&) override { return false; }

  char Separator() const override { return '\\'; }

  bool SameVolume(const std::string& a, const std::string& b) override { return smb::SameShare(a, b); }

 private:
  BOOL StatVfs(const std::string& path, struct statvfs& v, VfsUse use) {
    Target t;
    if (!Resolve(path, t)) return FALSE;
    if (TakeKeptVolume(t.url, use, v)) return TRUE;
    if (!FolderVolume(t.ctx, t.url, v)) {
      if (errno != ENOTDIR) return FailMissing(t, errno);
      // A file's volume.
      errno = 0;
      std::string url = t.url;
      if (smbc_getFunctionStatVFS(t.ctx)(t.ctx, url.data(), &v) != 0) return FailMissing(t, errno);
    }
    KeepVolume(t.url, v, use);
    return t.Done();
  }
};

}  // namespace

void QueryShareVolume(const std::string& shareUrl) {
  struct statvfs v;
  if (!FolderVolume(agent::Context(), shareUrl, v)) return;
  KeepVolume(shareUrl, v, std::nullopt);
  g_keptVolume->until.reset();
}

Backend& DirectSmbBackend() {
  static SmbFs fs;
  return fs;
}

}  // namespace plat::fs::detail
