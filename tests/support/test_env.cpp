/*
 * Keeps the temporary home of the test process in file-scope state: IsolateHome creates it and
 * points the environment at it, and MakeTempDir and RemoveHome use it afterwards, so IsolateHome
 * must run first. The home is removed at exit only by the process that created it.
 */
#include "tests/support/test_env.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace testenv {
namespace {
std::string g_home;
int g_counter = 0;
pid_t g_owner = 0;

// The temporary home goes with the process that made it (not with a forked child that exits);
// VARNEL_KEEP_TEST_HOME keeps it for a look after a failure.
void RemoveHome() {
  // Forked children run atexit handlers too; without the owner check a child's exit would delete
  // the parent's files.
  if (g_home.empty() || getpid() != g_owner || std::getenv("VARNEL_KEEP_TEST_HOME")) return;
  std::error_code ec;
  std::filesystem::remove_all(g_home, ec);
}
}  // namespace

void IsolateHome() {
  char tmpl[] = "/tmp/varnel-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  g_home = tmpl;
  g_owner = getpid();
  std::atexit(RemoveHome);
  std::filesystem::create_directories(g_home + "/.config");
  std::filesystem::create_directories(g_home + "/.local/share");
  std::filesystem::create_directories(g_home + "/odbc");
  setenv("HOME", g_home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (g_home + "/.local/share").c_str(), 1);
  setenv("ODBCINI", (g_home + "/.odbc.ini").c_str(), 1);
  setenv("ODBCSYSINI", (g_home + "/odbc").c_str(), 1);
  setenv("VARNEL_MACHINE_REGISTRY_DIR", (g_home + "/machine-registry").c_str(), 1);
}

const std::string& HomeDir() { return g_home; }

std::string MakeTempDir(const std::string& hint) {
  // Pid and counter keep names apart between processes sharing the home: hint "t", pid 4000 and a
  // third call give home/t-4000-3.
  std::string dir = g_home + "/" + hint + "-" + std::to_string(getpid()) + "-" + std::to_string(++g_counter);
  std::filesystem::create_directories(dir);
  return dir;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool ReturnsWithoutBlockingOnPipe(const std::string& path, const std::function<void()>& call) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path);
  std::future<void> done = std::async(std::launch::async, call);
  // The call gets five seconds to return before it counts as blocked.
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  // Blocked in open: a writer that comes and goes lets it read an empty file.
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    // A nonblocking open for writing succeeds only while a reader waits; closing it at once lets
    // that reader see end of file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  return false;
}
}  // namespace testenv
