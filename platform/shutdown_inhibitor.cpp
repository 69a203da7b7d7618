#include "platform/shutdown_inhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

namespace plat {
namespace {
constexpr uint64_t kCallTimeoutUsec = 1000 * 1000;
}  // namespace

bool ShutdownInhibitor::Acquire(const std::string& who, const std::string& why) {
  if (m_fd >= 0) return true;
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;  // no system bus: nothing to hold
  sd_bus_set_method_call_timeout(bus, kCallTimeoutUsec);  // a bus that does not answer holds nothing up
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int fd = -1;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "Inhibit", &error, &reply, "ssss", "shutdown", who.c_str(), why.c_str(), "block") >= 0) {
    int received = -1;
    // The descriptor belongs to the message: keep a copy of our own.
    if (sd_bus_message_read(reply, "h", &received) >= 0 && received >= 0)
      fd = ::fcntl(received, F_DUPFD_CLOEXEC, 3);
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  m_fd = fd;
  return m_fd >= 0;
}

void ShutdownInhibitor::Release() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
}

}  // namespace plat
