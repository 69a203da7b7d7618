#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/last_error.h"

namespace plat {

bool ReadWholeFile(const std::string& osPath, std::string& out, std::uint64_t maxBytes) {
  out.clear();
  // O_NONBLOCK: a named pipe never holds up the open; it is refused below like any non-file.
  const int fd = ::open(osPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FailWithErrno();
  struct stat st {};
  DWORD refused = ERROR_SUCCESS;
  if (::fstat(fd, &st) != 0) refused = ErrorFromErrno(errno);
  else if (!S_ISREG(st.st_mode)) refused = ERROR_BAD_FILE_TYPE;  // a folder, a pipe, a device
  else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) refused = ERROR_FILE_TOO_LARGE;
  if (refused != ERROR_SUCCESS) {
    ::close(fd);
    SetLastError(refused);
    return false;
  }
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      out.clear();
      SetLastError(ErrorFromErrno(err));
      return false;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      out.clear();
      SetLastError(ERROR_FILE_TOO_LARGE);
      return false;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace plat
