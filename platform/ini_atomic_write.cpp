/*
 * Replaces a whole file by writing a temporary sibling, flushing it, renaming it over the target,
 * then flushing the folder. Errors are reported as Windows codes through SetLastError, with a
 * missing folder mapped to path-not-found.
 */
#include "platform/ini_atomic_write.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/last_error.h"

namespace plat::detail {
namespace {
std::atomic<unsigned> g_tempCounter{0};

bool FailErrno(int err) {
  // A missing folder on the way to the file is "path not found", as Windows reports it.
  SetLastError(err == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err));
  return false;
}

void SyncFolder(const std::string& dir) {
  // Flushing the folder makes the rename itself durable; a failure to open the folder is ignored,
  // since the file is already in place.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicWriteFile(const std::string& osPath, const std::string& bytes, mode_t newMode) {
  if (osPath.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // A symbolic link stays a link: its target is replaced.
  std::string target = osPath;
  struct stat st {};
  if (::lstat(osPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // If realpath fails, the link path itself is kept as the target, and the rename then replaces
    // the link.
    if (char* real = ::realpath(osPath.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    if (::access(target.c_str(), W_OK) != 0) return FailErrno(errno);
  } else if (errno != ENOENT) {
    return FailErrno(errno);
  }

  std::string::size_type slash = target.rfind('/');
  // For example, "/data/app.ini" gives dir "/data", "app.ini" gives "." and "/app.ini" gives "/".
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // The temporary file sits in the target's folder so that rename stays on one file system; pid
  // and counter keep concurrent writers apart, as in "/data/.app.ini.tmp-4321-0".
  std::string temp = dir + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(g_tempCounter.fetch_add(1));

  // O_EXCL refuses a leftover file of the same name instead of writing into it.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode);
  if (fd < 0) return FailErrno(errno);
  if (exists) (void)::fchmod(fd, st.st_mode & 07777);
  bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return FailErrno(err);
  }
  SyncFolder(dir);
  SetLastError(ERROR_SUCCESS);
  return true;
}
}  // namespace plat::detail
