/*
 * Create opens a new temporary file beside the target, and Write adds bytes to a buffer that goes
 * to the file whenever it reaches 64 KiB. Commit flushes, syncs and closes the file, sets the old
 * target aside under a ".prev-" name, then renames the temporary file over the target. Revert puts
 * the set-aside file back. Discard removes any temporary or set-aside file that remains. The
 * descriptor, the names and m_committed carry the state between calls, so Create must come first.
 */
#include "database/table_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/ini_atomic_write.h"
#include "platform/last_error.h"

namespace {
constexpr std::size_t kFlushSize = 64 * 1024;
std::atomic<unsigned> g_tempCounter{0};
}  // namespace

bool CTableFileWriter::Create(const std::string& osTarget) {
  Discard();
  m_target = osTarget;
  const std::size_t slash = osTarget.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : osTarget.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? osTarget : osTarget.substr(slash + 1);
  // The process id and a process-wide counter give each writer its own name, even when several
  // write the same target; O_EXCL fails rather than reuse a file that is already there.
  m_temp = dir + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter++);
  m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (m_fd < 0) {
    m_temp.clear();
    return plat::FailWithErrno();
  }
  return true;
}

bool CTableFileWriter::Write(const std::string& bytes) {
  if (m_fd < 0) return plat::Fail(ERROR_INVALID_HANDLE);
  m_buffer += bytes;
  // Small writes pile up until the buffer holds 65536 bytes or more, and then one Flush writes it
  // all; a failed flush keeps the buffer.
  return m_buffer.size() < kFlushSize || Flush();
}

bool CTableFileWriter::Flush() {
  if (!plat::detail::WriteAll(m_fd, m_buffer.data(), m_buffer.size())) return plat::FailWithErrno();
  m_buffer.clear();
  return true;
}

bool CTableFileWriter::Commit() {
  if (m_fd < 0) return plat::Fail(ERROR_INVALID_HANDLE);
  bool ok = Flush() && ::fsync(m_fd) == 0;
  // errno is saved at once, since close may change it.
  int err = errno;
  if (::close(m_fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  m_fd = -1;
  // The previous target stays reachable under a name of its own (a second link where the file
  // system has them, else the file moved aside) until the change is complete.
  std::string previous = m_temp;
  // For example ".t.tmp-12-0" becomes ".t.prev-12-0"; 5 is the length of ".tmp-".
  previous.replace(previous.rfind(".tmp-"), 5, ".prev-");
  bool aside = false;
  bool moved = false;
  if (ok) {
    if (::link(m_target.c_str(), previous.c_str()) == 0) {
      aside = true;
    } else if (errno != ENOENT) {
      moved = ::rename(m_target.c_str(), previous.c_str()) == 0;
      aside = moved;
      if (!moved && errno != ENOENT) {
        ok = false;
        err = errno;
      }
    }
  }
  if (ok && ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    ok = false;
    err = errno;
    // A moved target is renamed back; a second link is only removed, because the target itself is
    // still in place.
    if (moved) ::rename(previous.c_str(), m_target.c_str());
    else if (aside) ::unlink(previous.c_str());
  }
  if (!ok) {
    Discard();
    return plat::Fail(plat::ErrorFromErrno(err));
  }
  m_temp.clear();
  m_previous = aside ? previous : std::string();
  m_committed = true;
  return true;
}

bool CTableFileWriter::Revert() {
  if (!m_committed) return true;
  const bool ok = m_previous.empty() ? ::unlink(m_target.c_str()) == 0 || errno == ENOENT
                                     : ::rename(m_previous.c_str(), m_target.c_str()) == 0;
  if (!ok) return plat::FailWithErrno();
  m_previous.clear();
  m_committed = false;
  return true;
}

void CTableFileWriter::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_buffer.clear();
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
  m_temp.clear();
  if (!m_previous.empty()) ::unlink(m_previous.c_str());
  m_previous.clear();
  m_committed = false;
}
