#pragma once
// What the benchmarks share: starting programs from an argument list, files of content no layer
// can shrink, clean-up on the way out, and db_bench's inventory tree with a builder observer that
// only waits for the end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// Starts args (no shell) with its output appended to logPath; the child's id, -1 when it could
// not be started.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& logPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status of a started child, -1 when it did not exit.
inline int Wait(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit status of args, -1 when it could not be started or did not exit.
inline int Run(const std::vector<std::string>& args, const std::string& logPath) { return Wait(Spawn(args, logPath)); }

// Content that no layer can shrink: a xorshift stream.
inline void WriteFile(const std::string& path, std::size_t size, std::uint64_t seed) {
  std::vector<std::uint64_t> words((size + 7) / 8);
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (auto& w : words) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    w = x;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// smbclient, one process per service ("//server/share"), all at once, each given the same
// options and commands; the wall time, or a negative value when a process failed. The output of
// process i goes to logDir/smbclient-i.log.
inline double RunSmbclients(const std::vector<std::string>& services, const std::vector<std::string>& options,
                            const std::string& commands, const std::string& logDir) {
  std::vector<pid_t> pids;
  const auto started = Clock::now();
  for (std::size_t i = 0; i < services.size(); ++i) {
    std::vector<std::string> args{"smbclient", services[i]};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-c", commands});
    pids.push_back(Spawn(args, logDir + "/smbclient-" + std::to_string(i) + ".log"));
  }
  bool ok = true;
  for (pid_t pid : pids) ok = Wait(pid) == 0 && ok;
  const double seconds = Seconds(Clock::now() - started);
  return ok ? seconds : -1;
}

// smbclient on each service, at most width at once, service i running commands(i). Wall time
// of them all, or negative when one failed.
inline double RunSmbclientsAtOnce(const std::vector<std::string>& services, const std::vector<std::string>& options,
                                  int width, const std::function<std::string(int)>& commands,
                                  const std::string& logDir) {
  const auto started = Clock::now();
  std::vector<pid_t> running;
  bool ok = true;
  // The first of them to end.
  auto reapOne = [&] {
    for (;;) {
      for (auto it = running.begin(); it != running.end(); ++it) {
        int status = 0;
        if (::waitpid(*it, &status, WNOHANG) != *it) continue;
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
        running.erase(it);
        return;
      }
      ::usleep(2000);
    }
  };
  for (std::size_t i = 0; i < services.size(); ++i) {
    if (static_cast<int>(running.size()) >= width) reapOne();
    std::vector<std::string> args{"smbclient", services[i]};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-c", commands(static_cast<int>(i))});
    const pid_t pid = Spawn(args, logDir + "/smbclient-" + std::to_string(i) + ".log");
    if (pid > 0)
      running.push_back(pid);
    else
      ok = false;
  }
  while (!running.empty()) reapOne();
  const double seconds = Seconds(Clock::now() - started);
  return ok ? seconds : -1;
}

// The test account for smbclient -A, in a file only this user can read.
inline void WriteSmbclientAuthFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  const std::string text = std::string("username = ") + sambatest::kUser + "\npassword = " + sambatest::kPassword +
                           "\ndomain = VARNELTEST\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written) throw std::runtime_error("cannot write " + path);
}

// Removes what it was given on the way out, whatever happens in between.
class Cleanup {
 public:
  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  ~Cleanup() {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) (*it)();
  }

 private:
  std::vector<std::function<void()>> steps_;
};

// A home of the benchmark's own (settings, registry, agents), removed on the way out unless
// VARNEL_KEEP_TEST_HOME keeps it (the consoles' logs for a look afterwards).
inline void IsolateHome(Cleanup& cleanup) {
  testenv::IsolateHome();
  if (std::getenv("VARNEL_KEEP_TEST_HOME")) return;
  cleanup.Add([home = testenv::HomeDir()] {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  });
}

// db_bench's inventory: files of 40 keys each spread over 1,000 server folders.
constexpr int kInventoryKeys = 40;
inline void MakeInventory(const std::string& in, int files) {
  constexpr int kServerFolders = 1000;
  for (int i = 0; i < files; ++i) {
    const std::string folder =
        in + "/srv" + std::to_string(i % kServerFolders) + "/c" + std::to_string(i / kServerFolders);
    std::filesystem::create_directories(folder);
    std::ofstream f(folder + "/catalog.ini", std::ios::binary);
    f << "[Catalog]\r\n";
    for (int k = 0; k < kInventoryKeys; ++k) f << "Key" << k << "=value " << k << " of file " << i << "\r\n";
  }
}

// Loopback addresses given as an option "--name=a,b,...": true when arg is that option, with
// out set to its addresses; it must name exactly out.size() distinct addresses (a benchmark keeps
// its defaults otherwise, and a second run beside it takes others).
inline bool TakeAddresses(const std::string& arg, const std::string& name, std::vector<std::string>& out) {
  const std::string prefix = "--" + name + "=";
  if (arg.rfind(prefix, 0) != 0) return false;
  std::vector<std::string> given;
  std::size_t start = prefix.size();
  while (start <= arg.size()) {
    const std::size_t comma = std::min(arg.find(',', start), arg.size());
    given.push_back(arg.substr(start, comma - start));
    start = comma + 1;
  }
  for (std::size_t i = 0; i < given.size(); ++i) {
    const std::string& a = given[i];
    if (a.empty() || a.find_first_not_of("0123456789.") != std::string::npos)
      throw std::runtime_error(prefix + ": \"" + a + "\" is no IPv4 address");
    for (std::size_t j = 0; j < i; ++j)
      if (given[j] == a) throw std::runtime_error(prefix + ": " + a + " given twice");
  }
  if (given.size() != out.size())
    throw std::runtime_error(prefix + " takes " + std::to_string(out.size()) + " addresses");
  out = given;
  return true;
}

// The addresses of a list joined by blanks (the Samba harness's VARNEL_SAMBA_ADDRS).
inline std::string JoinAddresses(const std::vector<std::string>& addresses) {
  std::string out;
  for (const auto& a : addresses) out += (out.empty() ? "" : " ") + a;
  return out;
}

// A benchmark's main: an exception ends it with its text on standard error and exit code 1.
inline int RunMain(const char* name, int (*main)(int, char**), int argc, char** argv) {
  try {
    return main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
}

// The SMB2 requests a server answered so far (smbstatus --profile), by request ("create",
// "close"...); empty when the profile gave no counts.
inline std::map<std::string, long long> SmbRequestsByKind(const std::string& conf) {
  std::map<std::string, long long> out;
  const std::string file = std::filesystem::temp_directory_path() / ("varnel-bench-profile-" + std::to_string(getpid()));
  if (Run({"smbstatus", "-s", conf, "--profile"}, file) != 0) return out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.rfind("smb2_", 0) != 0) continue;
    const std::string key = line.substr(0, colon);
    if (key.size() < 11 || key.compare(key.size() - 6, 6, "_count") != 0) continue;
    out[key.substr(5, key.size() - 11)] += std::atoll(line.c_str() + colon + 1);
  }
  std::filesystem::remove(file);
  return out;
}

inline long long Total(const std::map<std::string, long long>& counts) {
  if (counts.empty()) return -1;
  long long total = 0;
  for (const auto& [kind, n] : counts) total += n;
  return total;
}

// The requests run answered, per unit, by kind: "12.0 (create 4.0, close 4.0, ...)".
inline std::string RequestsOf(const std::string& conf, const std::function<void()>& run, double units = 1) {
  const auto before = SmbRequestsByKind(conf);
  run();
  const auto after = SmbRequestsByKind(conf);
  if (before.empty() || after.empty()) return "unknown (smbstatus --profile gave no counts)";
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(2);
  text << (Total(after) - Total(before)) / units << " (";
  bool first = true;
  for (const auto& [kind, n] : after) {
    const auto was = before.find(kind);
    const long long d = n - (was == before.end() ? 0 : was->second);
    if (d == 0) continue;
    text << (first ? "" : ", ") << kind << " " << d / units;
    first = false;
  }
  text << ")";
  return text.str();
}

}  // namespace bench
