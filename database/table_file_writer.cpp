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
  int err = errno;
  if (::close(m_fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  m_fd = -1;
  if (ok && ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    Discard();
    return plat::Fail(plat::ErrorFromErrno(err));
  }
  m_temp.clear();
  return true;
}

void CTableFileWriter::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_buffer.clear();
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
  m_temp.clear();
}
