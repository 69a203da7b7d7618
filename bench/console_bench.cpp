// The real console with its view on screen: the launcher ostrel2 started with a console task
// file, "-a" and "-e" (so its window is shown, runs the stage and closes), against Samba servers
// of its own on loopback addresses that neither the share tests nor transfer_bench use.
//
//   console_bench [--small] [--rows=N]
//                 [--only=wide,concurrency,many,receive,fifty,oneshare,mixed,distance,large,database,pool,fleet]
//                 [--servers=A,B,C,D] [--relays=A,...,H] [--connections=N]
//
//   wide         16 rows of 200 x 4 KiB on 16 shares, 16 at once, against 16 parallel smbclient mput
//   concurrency  4 rows of the same tree one at a time against 4 at once
//   many         10,000 rows of one small file each, 16 at once (--rows changes the count), against
//                smbclient put of the same file once per row, 16 at once
//   receive      200 rows each fetching one 50 KiB file from one of the 16 shares, 16 at once,
//                against smbclient get, 16 at once
//   fifty        50 rows of the wide tree on 50 shares, 16 at once, against smbclient mput 16 at once
//   oneshare     50 rows of the wide tree on one share, 16 at once, all into one folder: every row
//                must end done
//   mixed        3,002 files of up to 256 KiB in 30 folders to 8 shares (two on each server), 8 at
//                once, against 8 smbclient mput at once
//   distance     300 files of up to 256 KiB in 30 folders up to 4 deep, through relays that hold
//                each packet: to one share 30 ms away each way, then to 8 shares 10 ms and
//                30 ms away (a profile of 16 threads), against smbclient mput to the same shares
//                through the same relays
//   large        one file of 128 MiB sent and received on one share, directly and through a relay 15
//                and 30 ms away each way, against smbclient put and get of it over the same path
//                (each figure the quickest of three runs), with the agents' memory at peak
//   database     db_bench's tree searched and built by a visible console against the builder
//                without any window
//   fleet        48 rows, each a server of its own behind a relay 15 and 30 ms away each way, sent a
//                folder of 3 small files and then each receiving one small file, 16 at once, against
//                smbclient one process per server, 16 at once; the console's time less a run with
//                nothing to send to a server on loopback; beside it the requests a distant row pays
//                before its first byte (smbd's own counts) against smbclient's
//   pool         the agents rows keep for later rows: 48 rows of one file on 48 shares, 16 at
//                once (none kept: alive at peak no more than the rows running), and 6 rows of 6
//                files on one share one at a time, on loopback and 10 ms away (no more agents
//                started than for one row)
// --small makes the trees, the large file (32 MiB) and the row count smaller (a quick check of the benchmark itself).
// The servers run on 127.0.0.24-27 and the relays on 127.0.0.80-87 unless --servers and --relays
// name others (a second benchmark beside this one). --connections sets the consoles' [Network]
// ConnectionsPerServer.
//
// It prints, besides the times, the user-interface thread's share of the console's CPU time (the
// process's own and its agents') for every console run, and the most share agents it had alive
// at once against their bound (one per thread and server plus twice the cores). Without a display it starts itself again
// under xvfb-run. Needs root, like the share tests.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "database/catalog_item.h"
#include "database/config_db.h"
#include "database/db_builder.h"
#include "database/page_db_config.h"
#include "platform/cp932.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/odbc_installer.h"
#include "platform/private_profile.h"
#include "profiles/server_list_io.h"
#include "profiles/transfer_profile_io.h"
#include "tests/support/builder_end_observer.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_env.h"

namespace {

namespace stdfs = std::filesystem;
using namespace bench;

// The benchmark's servers (--servers) and the relays in front of them (--relays).
std::vector<std::string> g_servers{"127.0.0.24", "127.0.0.25", "127.0.0.26", "127.0.0.27"};
std::vector<std::string> g_relays{"127.0.0.80", "127.0.0.81", "127.0.0.82", "127.0.0.83",
                                  "127.0.0.84", "127.0.0.85", "127.0.0.86", "127.0.0.87"};
const std::vector<std::string> kShareNames{"c1", "c2", "c3", "c4",  "c5",  "c6", "c7",
                                           "c8", "c9", "c10", "c11", "c12", "c13"};
// The servers' folder: one of their own for other addresses (another run beside this one).
std::string SambaDir() { return "/tmp/varnel-console-bench-samba-" + g_servers[0]; }

struct Share {
  std::string server, name;
  std::string Unc() const { return sambatest::Unc(server, name); }
  std::string Backing() const { return sambatest::BackingDir(server, name); }
};

// The 52 shares, one of each server first (the first 16 are c1 to c4).
std::vector<Share> AllShares() {
  std::vector<Share> out;
  for (const auto& name : kShareNames)
    for (const auto& server : g_servers) out.push_back({server, name});
  return out;
}

// Fields 14 to 17 of a /proc stat line (utime, stime, cutime, cstime), in seconds.
bool ReadCpu(const std::string& statPath, double& self, double& children) {
  std::ifstream in(statPath);
  std::string line;
  if (!std::getline(in, line)) return false;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  std::vector<std::string> fields;
  while (rest >> field) fields.push_back(field);
  // fields[0] is field 3 (state); utime is field 14.
  if (fields.size() < 15) return false;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  self = (std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str())) / tick;
  children = (std::atoll(fields[13].c_str()) + std::atoll(fields[14].c_str())) / tick;
  return true;
}

struct ConsoleRun {
  double seconds = 0;
  int exitCode = -1;
  double processCpu = -1;  // the console's own threads
  double agentCpu = -1;    // its children (the share agents) that it waited for
  double uiCpu = -1;       // its user-interface (main) thread
  int peakAgents = 0;      // share agents alive at once, at most
  int agentsStarted = -1;  // share agents started (each logs on once); -1 when not counted
  long agentsKiB = 0;      // the agents' resident memory together at its peak
  long agentKiB = 0;       // the most one agent held
  double UiShare() const {
    const double total = processCpu + agentCpu;
    return uiCpu >= 0 && total > 0 ? uiCpu / total : -1;
  }
};

// The parent of a process, and whether it is a share agent or their launcher (-1 when gone).
pid_t AgentParent(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  const std::size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return -1;
  // The name is cut to 15 characters.
  if (line.compare(open + 1, close - open - 1, std::string("varnel-smb-agent").substr(0, 15)) != 0) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string state;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

// The share agents a console has alive now: the children of its launcher (the agent program
// that is the console's own child).
std::vector<pid_t> ConsoleAgents(pid_t console) {
  std::error_code ec;
  std::vector<std::pair<pid_t, pid_t>> agents;  // (pid, parent)
  std::set<pid_t> launchers;
  for (const auto& e : stdfs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t parent = AgentParent(name);
    if (parent < 0) continue;
    if (parent == console)
      launchers.insert(std::atoi(name.c_str()));
    else
      agents.emplace_back(std::atoi(name.c_str()), parent);
  }
  std::vector<pid_t> out;
  for (const auto& a : agents)
    if (launchers.count(a.second)) out.push_back(a.first);
  return out;
}

// A process's resident memory in KiB (0 when gone).
long ResidentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Watches a console's agents while it runs and keeps the most seen at once, and the most
// memory they held together and one of them alone.
class AgentPeak {
 public:
  explicit AgentPeak(pid_t console)
      : thread_([this, console] {
          while (!stop_) {
            const std::vector<pid_t> agents = ConsoleAgents(console);
            long total = 0, most = 0;
            for (pid_t a : agents) {
              const long kib = ResidentKiB(a);
              total += kib;
              most = std::max(most, kib);
            }
            peak_ = std::max(peak_.load(), static_cast<int>(agents.size()));
            totalKiB_ = std::max(totalKiB_.load(), total);
            oneKiB_ = std::max(oneKiB_.load(), most);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~AgentPeak() { Stop(); }
  int Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return peak_;
  }
  long TotalKiB() const { return totalKiB_; }
  long OneKiB() const { return oneKiB_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> peak_{0};
  std::atomic<long> totalKiB_{0}, oneKiB_{0};
  std::thread thread_;
};

// Counts the share agents a console starts: its launcher's children, looked at every 2 ms (an
// agent lives at least through its logon).
class AgentStarts {
 public:
  explicit AgentStarts(pid_t console)
      : thread_([this, console] {
          pid_t launcher = -1;
          while (!stop_) {
            if (launcher < 0) {
              std::error_code ec;
              for (const auto& e : stdfs::directory_iterator("/proc", ec)) {
                const std::string name = e.path().filename();
                if (name.find_first_not_of("0123456789") == std::string::npos && AgentParent(name) == console)
                  launcher = std::atoi(name.c_str());
              }
            }
            if (launcher > 0) {
              const std::string l = std::to_string(launcher);
              std::ifstream in("/proc/" + l + "/task/" + l + "/children");
              pid_t child;
              while (in >> child) seen_.insert(child);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  ~AgentStarts() { Stop(); }
  int Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return static_cast<int>(seen_.size());
  }

 private:
  std::atomic<bool> stop_{false};
  std::set<pid_t> seen_;
  std::thread thread_;
};

// Starts ostrel2 with the task file, "-a" and "-e", and waits for it; the CPU figures are read
// while it is a zombie, before it is reaped. countStarts: the agents it starts are counted.
ConsoleRun RunConsole(const std::string& task, const std::string& logPath, bool countStarts = false) {
  ConsoleRun r;
  const auto started = Clock::now();
  const pid_t pid = Spawn({std::string(VARNEL_BIN_DIR) + "/ostrel2", "-p", task, "-a", "-e"}, logPath);
  if (pid <= 0) return r;
  AgentPeak peak(pid);
  std::optional<AgentStarts> starts;
  if (countStarts) starts.emplace(pid);
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0) {
    r.seconds = Seconds(Clock::now() - started);
    const std::string proc = "/proc/" + std::to_string(pid);
    double self = 0, children = 0, uiSelf = 0, uiChildren = 0;
    if (ReadCpu(proc + "/stat", self, children)) {
      r.processCpu = self;
      r.agentCpu = children;
    }
    if (ReadCpu(proc + "/task/" + std::to_string(pid) + "/stat", uiSelf, uiChildren)) r.uiCpu = uiSelf;
  }
  r.peakAgents = peak.Stop();
  if (starts) r.agentsStarted = starts->Stop();
  r.agentsKiB = peak.TotalKiB();
  r.agentKiB = peak.OneKiB();
  r.exitCode = Wait(pid);
  if (r.seconds == 0) r.seconds = Seconds(Clock::now() - started);
  return r;
}

// The bound on agents alive at once: one per thread and server (each row here has a server of
// its own), one per thread for the row it logs on to ahead, plus the process's extra budget.
void PrintAgentPeak(const char* what, const ConsoleRun& r, int threads) {
  const int bound = 2 * threads + std::max(4, 2 * static_cast<int>(std::thread::hardware_concurrency()));
  std::printf("  %s: agents alive at peak %d, bound %d: %s\n", what, r.peakAgents, bound,
              Verdict(r.peakAgents <= bound));
}

// Prints smbclient's time beside the console's and the ratio against its target, which is taken
// without the console's fixed cost where withoutFixed; false when smbclient failed.
bool PrintBesideSmbclient(const char* smbLine, double console, double smb, double fixed, double limit,
                          bool withoutFixed = false) {
  if (smb <= 0) {
    std::printf("smbclient failed\n");
    return false;
  }
  const double ratio = console / smb;
  const double lean = fixed > 0 && console > fixed ? (console - fixed) / smb : -1;
  std::printf("%-53s %8.2f s\n", smbLine, smb);
  if (withoutFixed) {
    std::printf("console / smbclient: %.2f\n", ratio);
    std::printf("  without the console's fixed cost: %.2f    target at most %.1f: %s\n", lean, limit,
                Verdict(lean >= 0 && lean <= limit));
  } else {
    std::printf("console / smbclient: %.2f    target at most %.1f: %s\n", ratio, limit, Verdict(ratio <= limit));
    if (lean >= 0) std::printf("  without the console's fixed cost: %.2f\n", lean);
  }
  return true;
}

void PrintCpu(const char* what, const ConsoleRun& r) {
  if (r.UiShare() < 0) {
    std::printf("  %s: CPU figures unavailable\n", what);
    return;
  }
  std::printf("  %s: console %.2f s CPU, agents %.2f s CPU, user-interface thread %.2f s = %.1f%% of the run's CPU\n",
              what, r.processCpu, r.agentCpu, r.uiCpu, 100.0 * r.UiShare());
}

// files x size in folders of 100.
void MakeTree(const std::string& root, int files, std::size_t size) {
  char name[64];
  for (int i = 0; i < files; ++i) {
    std::snprintf(name, sizeof name, "/d%02d", i / 100);
    const std::string folder = root + name;
    if (i % 100 == 0) stdfs::create_directories(folder);
    std::snprintf(name, sizeof name, "/f%04d.bin", i);
    WriteFile(folder + name, size, static_cast<std::uint64_t>(i) + 1);
  }
}

// files of 0 to 256 KiB spread over 30 folders up to 4 deep (each folder below the one a third
// of its number).
void MakeFolderTree(const std::string& root, int files) {
  std::vector<std::string> folders;
  for (int i = 0; i < 30; ++i) {
    folders.push_back(i == 0 ? root + "/d0" : folders[(i - 1) / 3] + "/d" + std::to_string(i));
    stdfs::create_directories(folders.back());
  }
  for (int i = 0; i < files; ++i) {
    const std::size_t size = (static_cast<std::size_t>(i) * 7919u) % ((256u << 10) + 1);
    WriteFile(folders[static_cast<std::size_t>(i) % folders.size()] + "/m" + std::to_string(i) + ".bin", size,
              static_cast<std::uint64_t>(i) + 1);
  }
}

// The first file named name below root; empty when there is none.
std::string FindFile(const std::string& root, const std::string& name) {
  std::error_code ec;
  for (const auto& e : stdfs::recursive_directory_iterator(root, ec))
    if (e.is_regular_file() && e.path().filename() == name) return e.path().string();
  return {};
}

int CountFiles(const std::string& root) {
  int n = 0;
  std::error_code ec;
  if (!stdfs::exists(root, ec)) return 0;
  for (const auto& e : stdfs::recursive_directory_iterator(root, ec))
    if (e.is_regular_file()) ++n;
  return n;
}

// The first three fields of /proc/loadavg.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// Whether two files hold the same bytes.
bool SameContent(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::vector<char> bx(1 << 20), by(1 << 20);
  for (;;) {
    x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
    y.read(by.data(), static_cast<std::streamsize>(by.size()));
    if (x.gcount() != y.gcount()) return false;
    if (x.gcount() == 0) return x.eof() && y.eof();
    if (std::memcmp(bx.data(), by.data(), static_cast<std::size_t>(x.gcount())) != 0) return false;
  }
}

// A share folder "a/b" as the profile writes it, "a\\b".
std::string CpSep(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string Cp932(const std::string& path) { return plat::cp932::FromUtf8(path).value_or(std::string()); }

// A console task file that sends source to target on every row (row i on shares[i % size]) with
// threads servers at once; the logs go to a folder of the task.
std::string WriteTransferTask(const std::string& folder, const std::vector<Share>& shares, int rows,
                              const std::string& source, const std::string& target, int threads,
                              int direction = transfer_profile::kSend) {
  stdfs::create_directories(folder + "/logs");
  std::vector<server_list::ServerRecord> servers;
  for (int i = 0; i < rows; ++i) {
    const Share& s = shares[static_cast<std::size_t>(i) % shares.size()];
    servers.push_back({"S" + std::to_string(i + 1), s.Unc(), sambatest::kUser, sambatest::kPassword, {}});
  }
  const std::string serverList = folder + "/servers.txt";
  if (!server_list::WriteFile(Cp932(serverList), servers)) throw std::runtime_error("cannot write " + serverList);
  ::chmod(serverList.c_str(), 0600);
  plat::IniFile transfer;
  transfer_profile::WriteDirection(transfer, direction);
  transfer_profile::WriteEntries(transfer, {{direction == transfer_profile::kSend ? Cp932(source) : source,
                                             direction == transfer_profile::kSend ? target : Cp932(target), "*.*", 1,
                                             1}});
  transfer_profile::WriteGeneric(transfer, {0, threads, 0});
  transfer_profile::WriteLog(transfer, {Cp932(folder + "/logs"), 1, 1, 1, 1, 1});
  if (!transfer.Save(Cp932(folder + "/transfer.ini"))) throw std::runtime_error("cannot write the transfer profile");
  plat::IniFile task;
  task.Set("Console", "ServerProfile", "\"" + Cp932(serverList) + "\"");
  task.Set("Console", "DestributeProfile", "\"" + Cp932(folder + "/transfer.ini") + "\"");
  const std::string taskFile = folder + "/task.vrj";
  if (!task.Save(Cp932(taskFile))) throw std::runtime_error("cannot write the task file");
  return taskFile;
}

void ShowLog(const std::string& path) {
  std::ifstream log(path);
  std::string line;
  for (int n = 0; n < 20 && std::getline(log, line); ++n) std::fprintf(stderr, "  %s\n", line.c_str());
}

// smbclient's commands that send tree to parent\leaf.
std::string MputCommands(const std::string& tree, const std::string& parent, const std::string& leaf) {
  return "mkdir " + parent + "; mkdir " + parent + "/" + leaf + "; cd " + parent + "/" + leaf + "; lcd " + tree +
         "; recurse; prompt; mput *";
}

std::vector<std::string> Services(const std::vector<Share>& shares) {
  std::vector<std::string> services;
  for (const Share& s : shares) services.push_back("//" + s.server + "/" + s.name);
  return services;
}

// The service of each of rows rows, row i on shares[i % size] as the console's task has them.
std::vector<std::string> RowServices(const std::vector<Share>& shares, int rows) {
  std::vector<std::string> services;
  for (int i = 0; i < rows; ++i) {
    const Share& s = shares[static_cast<std::size_t>(i) % shares.size()];
    services.push_back("//" + s.server + "/" + s.name);
  }
  return services;
}

// smbclient, one process per share, all at once: tree to parent\leaf. Wall time, or negative.
double RunSmbclient(const std::vector<Share>& shares, const std::string& tree, const std::string& parent,
                    const std::string& leaf, const std::string& authFile, const std::string& logDir) {
  return RunSmbclients(Services(shares), {"-A", authFile}, MputCommands(tree, parent, leaf), logDir);
}

// ---- The database run ----

void SetUpDatabase(CConfigDB& db, const std::string& in, const std::string& out, const std::string& dsn) {
  for (int k = 0; k < bench::kInventoryKeys; ++k) {
    auto* item = new CCatalogItem();
    item->SetKeyName("Key" + std::to_string(k));
    db.AddItem(item);
  }
  db.SetInputDir(Cp932(in));
  db.SetInputFile("catalog.ini");
  db.ConfigPage().SetCreateDatabase(true);
  db.SetOutputDir(Cp932(out));
  db.SetTableName("catalog.tab");
  db.ConfigPage().SetDSN(dsn);
}

// The builder's whole run (search, build, registration) without any window; seconds, or negative.
double RunBuilderWithoutWindow(const std::string& in, const std::string& out) {
  CConfigDB db{CProfileContext::None()};
  SetUpDatabase(db, in, out, "ConsoleBenchPlain");
  plat::gui::QueueUiDispatcher dispatcher;
  CDBBuilder builder;
  bool ended = false;
  testenv::BuilderEndObserver observer([&] { dispatcher.Post([&] { ended = true; }); });
  builder.SetProfile(&db);
  const auto started = Clock::now();
  builder.StartCreation(&observer);
  dispatcher.RunUntil([&] { return ended; });
  const bool ok = builder.IsDone() && db.BuildCatalog();
  return ok ? Seconds(Clock::now() - started) : -1;
}

std::string WriteDatabaseTask(const std::string& folder, const std::string& in, const std::string& out,
                              const std::string& dsn) {
  stdfs::create_directories(folder);
  CConfigDB db{CProfileContext::None()};
  SetUpDatabase(db, in, out, dsn);
  const std::string profile = folder + "/database.ini";
  if (!db.WriteProfile(Cp932(profile))) throw std::runtime_error("cannot write the database profile");
  plat::IniFile task;
  task.Set("Console", "DatabaseProfile", "\"" + Cp932(profile) + "\"");
  const std::string taskFile = folder + "/task.vrj";
  if (!task.Save(Cp932(taskFile))) throw std::runtime_error("cannot write the task file");
  return taskFile;
}

struct Options {
  bool small = false;
  int manyRows = 10000;
  int connections = 0;  // [Network] ConnectionsPerServer of the consoles' vidiv.ini; 0: the default
  int largeRounds = 3;  // runs of each large-file figure, the quickest kept
  std::set<std::string> only;
  bool Wants(const std::string& part) const { return only.empty() || only.count(part) != 0; }
};

int Usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s [--small] [--rows=N]\n"
               "          [--only=wide,concurrency,many,receive,fifty,oneshare,mixed,distance,large,database,pool,fleet]\n"
               "          [--servers=A,B,C,D] [--relays=A,...,H] [--connections=N]\n"
               "  --small  trees of 50 files, 500 rows of one file, a large file of 32 MiB, 2,000 inventory files\n",
               self);
  return 2;
}

int Main(int argc, char** argv) {
  Options o;
  bool rowsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--small") {
      o.small = true;
    } else if (a.rfind("--rows=", 0) == 0) {
      o.manyRows = std::atoi(a.c_str() + 7);
      rowsGiven = true;
      if (o.manyRows < 1) return Usage(argv[0]);
    } else if (a.rfind("--only=", 0) == 0) {
      std::stringstream parts(a.substr(7));
      std::string part;
      while (std::getline(parts, part, ',')) {
        static const std::set<std::string> kParts{"wide",     "concurrency", "many",     "receive", "fifty",
                                                  "oneshare", "mixed",       "distance", "large",   "database", "pool",
                                                  "fleet"};
        if (!kParts.count(part))
          return Usage(argv[0]);
        o.only.insert(part);
      }
    } else if (a.rfind("--connections=", 0) == 0) {
      o.connections = std::atoi(a.c_str() + 14);
      if (o.connections < 1) return Usage(argv[0]);
    } else if (TakeAddresses(a, "servers", g_servers) || TakeAddresses(a, "relays", g_relays)) {
    } else {
      return Usage(argv[0]);
    }
  }
  if (o.small && !rowsGiven) o.manyRows = 500;
  if (o.small) o.largeRounds = 1;
  const int treeFiles = o.small ? 50 : 200;
  const int inventoryFiles = o.small ? 2000 : 10000;

  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    // The console's window needs a screen: the benchmark starts again under a virtual one.
    std::vector<std::string> args{"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -noreset"};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    std::vector<char*> argvx;
    for (std::string& a : args) argvx.push_back(a.data());
    argvx.push_back(nullptr);
    std::fflush(stdout);
    execvp("xvfb-run", argvx.data());
    std::fprintf(stderr, "console_bench: no display and no xvfb-run\n");
    return 1;
  }

  Cleanup cleanup;
  IsolateHome(cleanup);
  if (o.connections > 0) {
    plat::WritePrivateProfileString("Network", "ConnectionsPerServer", std::to_string(o.connections).c_str(),
                                    "vidiv.ini");
    std::printf("connections per server: %d\n", o.connections);
  }
  {
    std::ifstream load("/proc/loadavg");
    std::string line;
    std::getline(load, line);
    std::printf("machine load at the start (/proc/loadavg): %s\n", line.c_str());
  }

  const std::string work = testenv::MakeTempDir("console-bench");
  const bool needShares = o.Wants("wide") || o.Wants("concurrency") || o.Wants("many") || o.Wants("receive") ||
                          o.Wants("fifty") || o.Wants("oneshare") || o.Wants("mixed") || o.Wants("distance") ||
                          o.Wants("large") || o.Wants("pool") || o.Wants("fleet");
  std::string runFolder = "cbench-" + std::to_string(getpid());
  const std::vector<Share> all = AllShares();
  const std::vector<Share> sixteen(all.begin(), all.begin() + 16);
  if (needShares) {
    const std::string harness = std::string(VARNEL_SOURCE_DIR) + "/tests/support/samba-test-servers.sh";
    const std::string harnessLog = work + "/harness.log";
    const std::string addresses = JoinAddresses(g_servers);
    std::string shareNames;
    for (const auto& n : kShareNames) shareNames += (shareNames.empty() ? "" : " ") + n;
    setenv("VARNEL_SAMBA_ADDRS", addresses.c_str(), 1);
    setenv("VARNEL_SAMBA_SHARES", shareNames.c_str(), 1);
    setenv("VARNEL_SAMBA_DIR", SambaDir().c_str(), 1);
    // smbd counts the requests it answers (the fleet case prints a row's).
    setenv("VARNEL_SAMBA_PROFILE", "1", 1);
    std::printf("starting the benchmark's Samba servers on %s...\n", addresses.c_str());
    std::fflush(stdout);
    if (Run({harness, "start"}, harnessLog) != 0) {
      std::fprintf(stderr, "the Samba servers did not start (%s)\n", harnessLog.c_str());
      ShowLog(harnessLog);
      return 1;
    }
    cleanup.Add([harness] { Run({harness, "stop"}, "/dev/null"); });
    for (const Share& s : all) {
      const std::string backing = s.Backing() + "/" + runFolder;
      cleanup.Add([backing] {
        std::error_code ec;
        stdfs::remove_all(backing, ec);
      });
    }
  }
  const std::string authFile = work + "/smbclient.auth";
  WriteSmbclientAuthFile(authFile);

  const std::string tree = work + "/tree";
  MakeTree(tree, treeFiles, 4 << 10);
  int failures = 0;
  int runs = 0;
  // One console run of rows over shares; false when it failed or did not deliver.
  auto consoleRun = [&](const char* what, const std::vector<Share>& shares, int rows, const std::string& source,
                        int threads, int filesPerRow, ConsoleRun& r, bool countStarts = false) {
    const std::string leaf = "run" + std::to_string(++runs);
    const std::string folder = work + "/" + leaf;
    const std::string task = WriteTransferTask(folder, shares, rows, source, "\\" + runFolder + "\\" + leaf, threads);
    r = RunConsole(task, folder + "/console.log", countStarts);
    bool ok = r.exitCode == 2;
    if (ok && filesPerRow > 0) {
      for (std::size_t i = 0; i < shares.size() && i < static_cast<std::size_t>(rows); ++i) {
        const int found = CountFiles(shares[i].Backing() + "/" + runFolder + "/" + leaf);
        if (found != filesPerRow) {
          std::fprintf(stderr, "%s: %s holds %d files, expected %d\n", what, shares[i].Unc().c_str(), found,
                       filesPerRow);
          ok = false;
        }
      }
    }
    if (!ok) {
      std::fprintf(stderr, "%s: the console ended with %d; its output:\n", what, r.exitCode);
      ShowLog(folder + "/console.log");
      ++failures;
    }
    return ok;
  };

  // The console's fixed cost (start, window, the one-second start timer, the close a second
  // after the run): one row with nothing to send.
  double fixed = 0;
  if (o.Wants("wide") || o.Wants("concurrency") || o.Wants("many") || o.Wants("receive") || o.Wants("fifty") ||
      o.Wants("mixed")) {
    const std::string empty = work + "/empty";
    stdfs::create_directories(empty);
    ConsoleRun r;
    if (consoleRun("empty run", {sixteen[0]}, 1, empty, 1, 0, r)) {
      fixed = r.seconds;
      std::printf("console, 1 row with nothing to send (its fixed cost): %.2f s\n", fixed);
    }
  }

  if (o.Wants("wide")) {
    ConsoleRun r;
    if (consoleRun("16 rows", sixteen, 16, tree, 16, treeFiles, r)) {
      const double smb = RunSmbclient(sixteen, tree, runFolder, "smbclient", authFile, work);
      std::printf("console, 16 rows x %d x 4 KiB on 16 shares, 16 at once: %8.2f s\n", treeFiles, r.seconds);
      PrintCpu("16 rows", r);
      PrintAgentPeak("16 rows", r, 16);
      if (!PrintBesideSmbclient("smbclient mput, 16 processes at once:", r.seconds, smb, fixed, 1.0, true)) ++failures;
      std::fflush(stdout);
    }
  }

  if (o.Wants("concurrency")) {
    const std::vector<Share> four(sixteen.begin(), sixteen.begin() + 4);
    ConsoleRun one, all;
    if (consoleRun("4 rows, one at a time", four, 4, tree, 1, treeFiles, one) &&
        consoleRun("4 rows, 4 at once", four, 4, tree, 4, treeFiles, all)) {
      std::printf("console, 4 rows one at a time: %8.2f s; 4 at once: %8.2f s\n", one.seconds, all.seconds);
      PrintCpu("one at a time", one);
      PrintCpu("4 at once", all);
      PrintAgentPeak("one at a time", one, 1);
      PrintAgentPeak("4 at once", all, 4);
      const double ratio = one.seconds / all.seconds;
      std::printf("one at a time / 4 at once: %.2f    target at least 3: %s\n", ratio, Verdict(ratio >= 3));
      if (fixed > 0 && all.seconds > fixed)
        std::printf("  without the console's fixed cost: %.2f\n", (one.seconds - fixed) / (all.seconds - fixed));
      // What the machine itself allows: the same rows sent by smbclient one after another and 4 at once.
      double smbOne = 0;
      for (std::size_t i = 0; i < four.size() && smbOne >= 0; ++i) {
        const double t = RunSmbclient({four[i]}, tree, runFolder, "smbclient-one", authFile, work);
        smbOne = t > 0 ? smbOne + t : -1;
      }
      const double smbAll = RunSmbclient(four, tree, runFolder, "smbclient-four", authFile, work);
      if (smbOne > 0 && smbAll > 0) {
        std::printf("  the machine's own ceiling: smbclient one at a time %.2f s, 4 at once %.2f s: %.2f\n", smbOne,
                    smbAll, smbOne / smbAll);
      }
      std::fflush(stdout);
    }
  }

  if (o.Wants("many")) {
    const std::string single = work + "/single";
    stdfs::create_directories(single);
    WriteFile(single + "/one.bin", 1 << 10, 7);
    ConsoleRun r;
    // Rows on the same share send the same file to the same folder; each share is checked.
    if (consoleRun("many rows", sixteen, o.manyRows, single, 16, 1, r)) {
      std::printf("console, %d rows of one small file, 16 at once: %8.2f s    target at most 120 s (10,000 rows): %s\n",
                  o.manyRows, r.seconds, o.manyRows == 10000 ? Verdict(r.seconds <= 120) : "not the full size");
      std::printf("  rows a second: %.1f\n", o.manyRows / r.seconds);
      if (r.agentCpu >= 0) {
        std::printf("  agents' CPU per row: %.2f ms (%.2f s in all); the console's own CPU per row: %.2f ms\n",
                    1000.0 * r.agentCpu / o.manyRows, r.agentCpu, 1000.0 * r.processCpu / o.manyRows);
      }
      PrintCpu("many rows", r);
      PrintAgentPeak("many rows", r, 16);
      // smbclient putting the same file once per row, 16 at once, on the same shares, into the
      // run folder the console made on every share.
      const std::string put = "put one.bin smbclient-many" + std::to_string(runs) + ".bin";
      const double smb = RunSmbclientsAtOnce(RowServices(sixteen, o.manyRows), {"-A", authFile}, 16, [&](int) {
        return "cd " + runFolder + "; lcd " + single + "; " + put;
      }, work);
      if (!PrintBesideSmbclient("smbclient put, 16 at once:", r.seconds, smb, fixed, 0.6)) ++failures;
      std::fflush(stdout);
    }
  }

  if (o.Wants("receive")) {
    // Each share holds one file; row i fetches it from shares[i % 16] into a folder of its own.
    const int rows = o.small ? 50 : 200;
    const std::string remote = runFolder + "/recv";
    for (const Share& s : sixteen) {
      stdfs::create_directories(s.Backing() + "/" + remote);
      WriteFile(s.Backing() + "/" + remote + "/one.bin", 50 << 10, 11);
      // Owned as the share's own files are: a later case makes its folders in the run folder.
      struct stat owner {};
      if (::stat(s.Backing().c_str(), &owner) == 0) {
        for (const std::string& p : {s.Backing() + "/" + runFolder, s.Backing() + "/" + remote,
                                     s.Backing() + "/" + remote + "/one.bin"}) {
          if (::chown(p.c_str(), owner.st_uid, owner.st_gid) != 0) std::perror(p.c_str());
        }
      }
    }
    const std::string leaf = "run" + std::to_string(++runs);
    const std::string folder = work + "/" + leaf;
    const std::string task = WriteTransferTask(folder, sixteen, rows, "\\" + runFolder + "\\recv", folder + "/in", 16,
                                               transfer_profile::kReceive);
    ConsoleRun r = RunConsole(task, folder + "/console.log");
    const int received = CountFiles(folder + "/in");
    if (r.exitCode != 2 || received != rows) {
      std::fprintf(stderr, "receive: the console ended with %d, %d of %d files received; its output:\n", r.exitCode,
                   received, rows);
      ShowLog(folder + "/console.log");
      ++failures;
    } else {
      const std::string gets = work + "/smbclient-gets";
      const double smb = RunSmbclientsAtOnce(RowServices(sixteen, rows), {"-A", authFile}, 16, [&](int i) {
        const std::string into = gets + "/" + std::to_string(i);
        stdfs::create_directories(into);
        return "cd " + remote + "; lcd " + into + "; get one.bin";
      }, work);
      std::printf("console, %d rows each receiving one 50 KiB file, 16 at once: %8.2f s\n", rows, r.seconds);
      PrintCpu("receive", r);
      PrintAgentPeak("receive", r, 16);
      if (!PrintBesideSmbclient("smbclient get, 16 at once:", r.seconds, CountFiles(gets) == rows ? smb : 0, fixed, 0.6))
        ++failures;
    }
    std::fflush(stdout);
  }

  if (o.Wants("fifty")) {
    const std::vector<Share> fifty(all.begin(), all.begin() + 50);
    ConsoleRun r;
    if (consoleRun("50 rows on 50 shares", fifty, 50, tree, 16, treeFiles, r)) {
      const std::string commands = MputCommands(tree, runFolder, "smbclient-fifty");
      const double smb =
          RunSmbclientsAtOnce(Services(fifty), {"-A", authFile}, 16, [&](int) { return commands; }, work);
      std::printf("console, 50 rows x %d x 4 KiB on 50 shares, 16 at once: %8.2f s\n", treeFiles, r.seconds);
      PrintCpu("50 rows", r);
      PrintAgentPeak("50 rows", r, 16);
      if (!PrintBesideSmbclient("smbclient mput, 16 at once:", r.seconds, smb, fixed, 1.0)) ++failures;
    }
    std::fflush(stdout);
  }

  if (o.Wants("fleet")) {
    // 48 rows, each a server of its own: its own address through a relay in front of a share of
    // its own. The console's fixed cost is a run with nothing to send to a server on loopback.
    const int rows = 48, threads = 16;
    const std::vector<Share> targets(all.begin(), all.begin() + rows);
    const std::string prefix = g_relays[0].substr(0, g_relays[0].rfind('.') + 1);
    const std::string fleetSource = work + "/fleet-source", empty = work + "/empty-fleet";
    stdfs::create_directories(empty);
    stdfs::create_directories(fleetSource);
    for (int f = 0; f < 3; ++f) WriteFile(fleetSource + "/f" + std::to_string(f) + ".bin", 4 << 10, 100 + f);
    // The file each server holds to be received, owned as the share's own files are.
    const std::string remoteOne = runFolder + "/fleet-one";
    for (const Share& s : targets) {
      const std::string folder = s.Backing() + "/" + remoteOne;
      stdfs::create_directories(folder);
      WriteFile(folder + "/one.bin", 4 << 10, 7);
      struct stat owner {};
      if (::stat(s.Backing().c_str(), &owner) == 0) {
        for (const std::string& p : {s.Backing() + "/" + runFolder, folder, folder + "/one.bin"})
          if (::chown(p.c_str(), owner.st_uid, owner.st_gid) != 0) std::perror(p.c_str());
      }
    }
    ConsoleRun fixedRun;
    if (!consoleRun("fleet, nothing to send", {sixteen[0]}, 1, empty, 1, 0, fixedRun)) {
      std::printf("fleet: the run with nothing to send failed\n");
    }
    for (const int delayMs : {15, 30}) {
      std::vector<std::unique_ptr<testrelay::TcpRelay>> relays;
      std::vector<Share> relayed;
      bool listening = true;
      for (int i = 0; i < rows; ++i) {
        const std::string address = prefix + std::to_string(100 + i);
        relays.push_back(std::make_unique<testrelay::TcpRelay>(address, targets[static_cast<std::size_t>(i)].server));
        relays.back()->SetDelay(delayMs);
        listening = listening && relays.back()->ok();
        relayed.push_back({address, targets[static_cast<std::size_t>(i)].name});
      }
      if (!listening) throw std::runtime_error("cannot listen on " + prefix + "100-147");
      // What a distant row asks before its first byte: a row with nothing to send (its logon, its
      // check, the volume and disk pages, its logoff), counted by its server; smbclient's logon
      // and the end of its session, beside it.
      {
        const std::string conf = SambaDir() + "/srv-" + targets[0].server + "/smb.conf";
        ConsoleRun nothing;
        std::string console;
        const std::string requests = RequestsOf(conf, [&] {
          consoleRun("fleet, one distant row with nothing to send", {relayed[0]}, 1, empty, 1, 0, nothing);
        });
        const std::string smbclient = RequestsOf(conf, [&] {
          RunSmbclients({"//" + relayed[0].server + "/" + relayed[0].name}, {"-A", authFile}, "exit", work);
        });
        std::printf("fleet, %d ms away: a row with nothing to send asks %s\n", delayMs, requests.c_str());
        std::printf("  smbclient's logon and exit: %s\n", smbclient.c_str());
        if (fixedRun.seconds > 0 && nothing.seconds > fixedRun.seconds)
          std::printf("  its time beyond loopback's: %.2f s, about %.0f round trips of %d ms\n",
                      nothing.seconds - fixedRun.seconds, (nothing.seconds - fixedRun.seconds) * 1000 / (2 * delayMs),
                      2 * delayMs);
      }
      auto landed = [&](const std::string& leaf, const char* who) {
        for (const Share& s : targets) {
          const int found = CountFiles(s.Backing() + "/" + runFolder + "/" + leaf);
          if (found != 3) {
            std::fprintf(stderr, "fleet %d ms, %s: %s holds %d files, expected 3\n", delayMs, who, s.Unc().c_str(),
                         found);
            return false;
          }
        }
        return true;
      };
      const std::string load = LoadAverage();
      ConsoleRun sent;
      if (consoleRun("fleet send", relayed, rows, fleetSource, threads, 0, sent) &&
          landed("run" + std::to_string(runs), "console")) {
        const std::string leaf = "smbclient-fleet" + std::to_string(delayMs);
        const double smb = RunSmbclientsAtOnce(
            Services(relayed), {"-A", authFile}, threads,
            [&](int) { return MputCommands(fleetSource, runFolder, leaf); }, work);
        if (!landed(leaf, "smbclient")) ++failures;
        std::printf("fleet, %d rows %d ms away, a folder of 3 small files sent, %d at once (load %s): console %.2f s\n",
                    rows, delayMs, threads, load.c_str(), sent.seconds);
        if (!PrintBesideSmbclient("  smbclient mput, one per server, 16 at once:", sent.seconds, smb, fixedRun.seconds,
                                  1.0, true))
          ++failures;
        PrintAgentPeak("fleet send", sent, threads);
      } else {
        ++failures;
      }
      // Receive: one small file from each server, below a folder of the run's own.
      const std::string leaf = "run" + std::to_string(++runs);
      const std::string folder = work + "/" + leaf;
      const std::string into = folder + "/in";
      const std::string task =
          WriteTransferTask(folder, relayed, rows, "\\" + CpSep(remoteOne), into, threads, transfer_profile::kReceive);
      const std::string receiveLoad = LoadAverage();
      const ConsoleRun received = RunConsole(task, folder + "/console.log");
      const int got = CountFiles(into);
      if (received.exitCode != 2 || got != rows) {
        std::fprintf(stderr, "fleet receive, %d ms: the console ended with %d, %d files of %d\n", delayMs,
                     received.exitCode, got, rows);
        ShowLog(folder + "/console.log");
        ++failures;
      } else {
        const std::string gets = work + "/smbclient-fleet-get" + std::to_string(delayMs);
        stdfs::create_directories(gets);
        const double smb = RunSmbclientsAtOnce(
            Services(relayed), {"-A", authFile}, threads,
            [&](int i) {
              const std::string mine = gets + "/" + std::to_string(i);
              stdfs::create_directories(mine);
              return "cd " + remoteOne + "; lcd " + mine + "; get one.bin";
            },
            work);
        std::printf("fleet, %d rows %d ms away, one small file received from each (load %s): console %.2f s\n", rows,
                    delayMs, receiveLoad.c_str(), received.seconds);
        if (!PrintBesideSmbclient("  smbclient get, one per server, 16 at once:", received.seconds, smb,
                                  fixedRun.seconds, 1.0, true))
          ++failures;
        PrintAgentPeak("fleet receive", received, threads);
      }
      std::fflush(stdout);
    }
  }

  if (o.Wants("pool")) {
    // Rows on shares no later row uses keep no agent; rows of one share after another take the
    // agents the row before kept instead of logging on again.
    const std::string one = work + "/pool-one", six = work + "/pool-six";
    MakeTree(one, 1, 4 << 10);
    MakeTree(six, 6, 256 << 10);
    const std::vector<Share> fortyEight(all.begin(), all.begin() + 48);
    ConsoleRun r;
    if (consoleRun("48 rows on 48 shares", fortyEight, 48, one, 16, 1, r, true)) {
      std::printf("console, 48 rows of one file on 48 shares, 16 at once: %.2f s; agents started %d, alive at peak %d\n",
                  r.seconds, r.agentsStarted, r.peakAgents);
      std::printf("  no agent kept without a later row for it (alive at peak at most the 16 rows running): %s\n",
                  Verdict(r.peakAgents <= 16));
    }
    for (int delayMs : {0, 10}) {
      std::unique_ptr<testrelay::TcpRelay> relay;
      Share share = sixteen[0];
      if (delayMs > 0) {
        relay = std::make_unique<testrelay::TcpRelay>(g_relays[0], share.server);
        relay->SetDelay(delayMs);
        if (!relay->ok()) throw std::runtime_error("cannot listen on " + g_relays[0]);
        share.server = g_relays[0];
      }
      const std::string where = delayMs > 0 ? std::to_string(delayMs) + " ms away each way" : "on loopback";
      ConsoleRun oneRow, sixRows;
      // Through a relay the files are not counted in the share's folder (the run still checks them).
      const int files = delayMs > 0 ? 0 : 6;
      if (consoleRun("1 row of 6 files", {share}, 1, six, 1, files, oneRow, true) &&
          consoleRun("6 rows of 6 files", {share}, 6, six, 1, files, sixRows, true)) {
        std::printf("console, rows of 6 files on one share %s, 1 at once: 1 row %.2f s, %d agents started; "
                    "6 rows %.2f s, %d agents started\n",
                    where.c_str(), oneRow.seconds, oneRow.agentsStarted, sixRows.seconds, sixRows.agentsStarted);
        std::printf("  no more logons than the rows' connections need (6 rows at most those of 1): %s\n",
                    Verdict(sixRows.agentsStarted <= oneRow.agentsStarted));
      }
    }
    std::fflush(stdout);
  }

  if (o.Wants("oneshare")) {
    // Every row sends the same tree into the same folder of one share.
    ConsoleRun r;
    const bool done = consoleRun("50 rows on one share", {sixteen[0]}, 50, tree, 16, treeFiles, r);
    std::printf("console, 50 rows x %d x 4 KiB on one share, 16 at once: %8.2f s    every row done: %s\n", treeFiles,
                r.seconds, Verdict(done));
    PrintCpu("one share", r);
    PrintAgentPeak("one share", r, 16);
    std::fflush(stdout);
  }

  if (o.Wants("mixed")) {
    const int files = o.small ? 300 : 3002;
    const std::string mixed = work + "/mixed";
    MakeFolderTree(mixed, files);
    const std::vector<Share> eight(sixteen.begin(), sixteen.begin() + 8);
    ConsoleRun r;
    if (consoleRun("mixed tree", eight, 8, mixed, 8, files, r)) {
      const double smb = RunSmbclient(eight, mixed, runFolder, "smbclient-mixed", authFile, work);
      std::printf("console, %d files in 30 folders to 8 shares, 8 at once: %8.2f s\n", files, r.seconds);
      PrintCpu("mixed tree", r);
      PrintAgentPeak("mixed tree", r, 8);
      if (!PrintBesideSmbclient("smbclient mput, 8 at once:", r.seconds, smb, fixed, 1.0)) ++failures;
    }
    std::fflush(stdout);
  }

  if (o.Wants("distance")) {
    // Distant servers: every packet held by a relay in front of the share, each way.
    const std::string folders = work + "/folders";
    const int folderFiles = o.small ? 60 : 300;
    MakeFolderTree(folders, folderFiles);
    const std::string empty = work + "/empty-distance";
    stdfs::create_directories(empty);
    const struct {
      const char* what;
      int shares;
      int delayMs;
      double limit;
      int threads;  // the profile's Thread: a fleet of 8 distant rows in a profile of 16 threads
    } distances[] = {{"1 share 30 ms away", 1, 30, 0.7, 1},
                     {"8 shares 10 ms away", 8, 10, 0.9, 16},
                     {"8 shares 30 ms away", 8, 30, 1.0, 16}};
    for (const auto& d : distances) {
      std::vector<std::unique_ptr<testrelay::TcpRelay>> relays;
      std::vector<Share> direct, relayed;
      for (int i = 0; i < d.shares; ++i) {
        direct.push_back(sixteen[static_cast<std::size_t>(i)]);
        relays.push_back(std::make_unique<testrelay::TcpRelay>(g_relays[static_cast<std::size_t>(i)], direct.back().server));
        relays.back()->SetDelay(d.delayMs);
        if (!relays.back()->ok()) throw std::runtime_error("cannot listen on " + g_relays[static_cast<std::size_t>(i)]);
        relayed.push_back({g_relays[static_cast<std::size_t>(i)], direct.back().name});
      }
      // The files are checked on the servers behind the relays.
      auto landed = [&](const std::string& leaf, const char* who) {
        bool ok = true;
        for (const Share& s : direct) {
          const int found = CountFiles(s.Backing() + "/" + runFolder + "/" + leaf);
          if (found != folderFiles) {
            std::fprintf(stderr, "%s, %s: %s holds %d files, expected %d\n", d.what, who, s.Unc().c_str(), found,
                         folderFiles);
            ok = false;
          }
        }
        return ok;
      };
      ConsoleRun fixedRun, r;
      if (!consoleRun("distance, nothing to send", {relayed[0]}, 1, empty, 1, 0, fixedRun) ||
          !consoleRun(d.what, relayed, d.shares, folders, d.threads, 0, r))
        continue;
      if (!landed("run" + std::to_string(runs), "console")) {
        ++failures;
        continue;
      }
      const std::string leaf = "smbclient-distance" + std::to_string(runs);
      const double smb = RunSmbclient(relayed, folders, runFolder, leaf, authFile, work);
      if (smb <= 0 || !landed(leaf, "smbclient")) {
        std::printf("%s: smbclient failed\n", d.what);
        ++failures;
        continue;
      }
      const double ratio = r.seconds / smb;
      std::printf("console, %d files in 30 folders, %s (%d at once, Thread=%d): %8.2f s; smbclient mput: %8.2f s\n",
                  folderFiles, d.what, d.shares, d.threads, r.seconds, smb);
      std::printf("  console / smbclient: %.2f    target at most %.1f: %s\n", ratio, d.limit, Verdict(ratio <= d.limit));
      if (fixedRun.seconds > 0 && r.seconds > fixedRun.seconds)
        std::printf("  without the console's fixed cost (%.2f s at this distance): %.2f\n", fixedRun.seconds,
                    (r.seconds - fixedRun.seconds) / smb);
      PrintAgentPeak(d.what, r, d.threads);
      std::fflush(stdout);
    }
  }

  if (o.Wants("large")) {
    // One large file on one share, sent and received, directly and through a relay 15 and 30 ms
    // away each way, beside smbclient put and get of the same file over the same path. Each
    // console run's fixed cost is a run of the same row with nothing to move at that distance.
    const std::size_t size = static_cast<std::size_t>(o.small ? 32 : 128) << 20;
    const std::string bigFolder = work + "/large";
    const std::string emptyLarge = work + "/empty-large";
    stdfs::create_directories(bigFolder);
    stdfs::create_directories(emptyLarge);
    const std::string big = bigFolder + "/big.bin";
    WriteFile(big, size, 64);
    const Share& target = sixteen[0];
    const std::string remoteFull = runFolder + "/large-src", remoteEmpty = runFolder + "/large-empty";
    stdfs::create_directories(target.Backing() + "/" + remoteFull);
    stdfs::create_directories(target.Backing() + "/" + remoteEmpty);
    stdfs::copy_file(big, target.Backing() + "/" + remoteFull + "/big.bin", stdfs::copy_options::overwrite_existing);
    {
      // Owned as the share's own files are.
      struct stat owner {};
      if (::stat(target.Backing().c_str(), &owner) == 0) {
        for (const std::string& p : {target.Backing() + "/" + runFolder, target.Backing() + "/" + remoteFull,
                                     target.Backing() + "/" + remoteEmpty,
                                     target.Backing() + "/" + remoteFull + "/big.bin"}) {
          if (::chown(p.c_str(), owner.st_uid, owner.st_gid) != 0) std::perror(p.c_str());
        }
      }
    }
    const double mib = static_cast<double>(size) / (1 << 20);
    // One receiving row from remote (a folder of runFolder) into a folder of the run's own.
    auto receiveRun = [&](const char* what, const Share& share, const std::string& remote, ConsoleRun& r,
                          std::string& into) {
      const std::string leaf = "run" + std::to_string(++runs);
      const std::string folder = work + "/" + leaf;
      into = folder + "/in";
      const std::string task = WriteTransferTask(folder, {share}, 1, "\\" + CpSep(remote), into, 1,
                                                 transfer_profile::kReceive);
      r = RunConsole(task, folder + "/console.log");
      if (r.exitCode == 2) return true;
      std::fprintf(stderr, "%s: the console ended with %d; its output:\n", what, r.exitCode);
      ShowLog(folder + "/console.log");
      ++failures;
      return false;
    };
    // The runs with nothing to move on loopback: the console's start and close alone.
    ConsoleRun loopbackSendFixed, loopbackReceiveFixed;
    // Prints one direction's figures; false when a run failed.
    auto report = [&](const char* what, const char* how, const ConsoleRun& fixedRun, const ConsoleRun& r,
                      double smb, double limit, const ConsoleRun& loopbackFixed) {
      if (smb <= 0) {
        std::printf("large file, %s, %s: smbclient failed\n", how, what);
        return false;
      }
      const double net = r.seconds - fixedRun.seconds;
      const double ratio = net > 0 ? net / smb : -1;
      std::printf("large file %.0f MiB, %s, %s: console %.2f s, nothing to move %.2f s, net %.2f s (%.0f MB/s); "
                  "smbclient %.2f s (%.0f MB/s)    load %s\n",
                  mib, how, what, r.seconds, fixedRun.seconds, net, net > 0 ? size / net / 1e6 : 0.0, smb,
                  size / smb / 1e6, LoadAverage().c_str());
      std::printf("  net / smbclient: %.2f    target at most %.1f: %s\n", ratio, limit,
                  Verdict(ratio > 0 && ratio <= limit));
      // Only the start and close on loopback taken off: the distant logon and checks count.
      const double lean = r.seconds - loopbackFixed.seconds;
      if (loopbackFixed.seconds > 0 && lean > 0)
        std::printf("  without only the start and close on loopback (%.2f s): %.2f of smbclient    target at most "
                    "1.0: %s\n",
                    loopbackFixed.seconds, lean / smb, Verdict(lean / smb <= 1.0));
      PrintAgentPeak(how, r, 1);
      std::printf("  agents' memory at peak: %.1f MiB together, %.1f MiB the most of one\n", r.agentsKiB / 1024.0,
                  r.agentKiB / 1024.0);
      return true;
    };
    const struct {
      const char* what;
      int delayMs;
      double limit;
    } settings[] = {{"on loopback", 0, 1.2}, {"15 ms away each way", 15, 1.0}, {"30 ms away each way", 30, 1.0}};
    for (const auto& d : settings) {
      std::unique_ptr<testrelay::TcpRelay> relay;
      Share share = target;
      if (d.delayMs > 0) {
        relay = std::make_unique<testrelay::TcpRelay>(g_relays[0], target.server);
        relay->SetDelay(d.delayMs);
        if (!relay->ok()) throw std::runtime_error("cannot listen on " + g_relays[0]);
        share.server = g_relays[0];
      }
      const std::string service = "//" + share.server + "/" + share.name;
      // Each figure is the quickest of o.largeRounds runs (the console's fixed cost varies by
      // tenths of a second from run to run); the peaks are the highest of them.
      ConsoleRun sendFixed, sendRun, receiveFixed, receiveRun_;
      double smbPut = 0, smbGet = 0;
      bool sent = true, received = true;
      auto keep = [](ConsoleRun& best, const ConsoleRun& r) {
        const int peak = std::max(best.peakAgents, r.peakAgents);
        const long total = std::max(best.agentsKiB, r.agentsKiB), one = std::max(best.agentKiB, r.agentKiB);
        if (best.seconds <= 0 || r.seconds < best.seconds) best = r;
        best.peakAgents = peak;
        best.agentsKiB = total;
        best.agentKiB = one;
      };
      auto quicker = [](double& best, double t) {
        if (t <= 0) best = -1;
        if (best >= 0 && (best == 0 || t < best)) best = t;
      };
      for (int round = 0; round < o.largeRounds; ++round) {
        // Send: the file lands in the run's folder on the server behind the relay.
        ConsoleRun fixedRun, r;
        if (sent && consoleRun("large, nothing to send", {share}, 1, emptyLarge, 1, 0, fixedRun) &&
            consoleRun("large send", {share}, 1, bigFolder, 1, 0, r)) {
          const std::string landed = target.Backing() + "/" + runFolder + "/run" + std::to_string(runs) + "/big.bin";
          const std::string put = "smbclient-large" + std::to_string(runs) + ".bin";
          const double smb = RunSmbclients({service}, {"-A", authFile},
                                           "cd " + runFolder + "; lcd " + bigFolder + "; put big.bin " + put, work);
          if (!SameContent(big, landed)) {
            std::fprintf(stderr, "large send, %s: %s differs from the source\n", d.what, landed.c_str());
            sent = false;
          }
          keep(sendFixed, fixedRun);
          keep(sendRun, r);
          quicker(smbPut, SameContent(big, target.Backing() + "/" + runFolder + "/" + put) ? smb : -1);
          std::error_code ec;
          stdfs::remove(landed, ec);
          stdfs::remove(target.Backing() + "/" + runFolder + "/" + put, ec);
        } else {
          sent = false;
        }
        // Receive: below a folder of the row's own.
        std::string emptyInto, into;
        if (received && receiveRun("large, nothing to receive", share, remoteEmpty, fixedRun, emptyInto) &&
            receiveRun("large receive", share, remoteFull, r, into)) {
          const std::string gets = work + "/smbclient-large-get" + std::to_string(runs);
          stdfs::create_directories(gets);
          const double smb =
              RunSmbclients({service}, {"-A", authFile}, "cd " + remoteFull + "; lcd " + gets + "; get big.bin", work);
          if (!SameContent(big, FindFile(into, "big.bin"))) {
            std::fprintf(stderr, "large receive, %s: no big.bin like the source below %s\n", d.what, into.c_str());
            received = false;
          }
          keep(receiveFixed, fixedRun);
          keep(receiveRun_, r);
          quicker(smbGet, SameContent(big, gets + "/big.bin") ? smb : -1);
          std::error_code ec;
          stdfs::remove_all(into, ec);
          stdfs::remove_all(gets, ec);
        } else {
          received = false;
        }
      }
      if (d.delayMs == 0) {
        loopbackSendFixed = sendFixed;
        loopbackReceiveFixed = receiveFixed;
      }
      if (!sent || !report(d.what, "send", sendFixed, sendRun, smbPut, d.limit, loopbackSendFixed)) ++failures;
      if (!received || !report(d.what, "receive", receiveFixed, receiveRun_, smbGet, d.limit, loopbackReceiveFixed))
        ++failures;
      std::fflush(stdout);
    }
  }

#ifndef VARNEL_SQLITE3_ODBC_DRIVER
  if (o.Wants("database")) std::printf("database: not built in (no SQLite ODBC driver was found)\n");
#else
  if (o.Wants("database")) {
    // The same ODBC set-up as db_bench: the text driver over SQLite, in the temporary home.
    std::ofstream(std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini")
        << "[" << plat::odbc::kTextDriverName << "]\nDriver=" << VARNEL_SQLITE3_ODBC_DRIVER
        << "\nSetup=" << VARNEL_ODBC_SETUP_LIB << "\n";
    const std::string in = work + "/inventory";
    bench::MakeInventory(in, inventoryFiles);
    const std::string none = work + "/inventory-none";
    stdfs::create_directories(none);
    const double plain = RunBuilderWithoutWindow(in, work + "/db-plain");
    // The console's fixed cost (start, window, registration, the close a second after the run)
    // measured on an empty input folder, taken off the visible run.
    ConsoleRun empty, visible;
    empty = RunConsole(WriteDatabaseTask(work + "/db-empty", none, work + "/db-empty-out", "ConsoleBenchEmpty"),
                       work + "/db-empty.log");
    visible = RunConsole(WriteDatabaseTask(work + "/db-visible", in, work + "/db-visible-out", "ConsoleBenchVisible"),
                         work + "/db-visible.log");
    const bool built = stdfs::exists(work + "/db-visible-out/catalog.tab");
    if (plain < 0 || visible.exitCode != 2 || !built) {
      std::fprintf(stderr, "database: builder %.2f s, console ended with %d, table %s\n", plain, visible.exitCode,
                   built ? "made" : "missing");
      ShowLog(work + "/db-visible.log");
      ++failures;
    } else {
      const double net = visible.seconds - empty.seconds;
      const double ratio = net > 0 && empty.exitCode == 2 ? net / plain : -1;
      std::printf("database, %d inventory files: visible console %.2f s (%.2f s on an empty folder), "
                  "builder without a window %.2f s\n",
                  inventoryFiles, visible.seconds, empty.seconds, plain);
      PrintCpu("database", visible);
      if (ratio > 0) {
        std::printf("visible run / run without a window: %.2f    target at most 1.2: %s\n", ratio, Verdict(ratio <= 1.2));
      } else {
        std::printf("visible run / run without a window: unknown (the run on an empty folder failed)\n");
        ++failures;
      }
    }
    std::fflush(stdout);
  }
#endif
  {
    std::ifstream load("/proc/loadavg");
    std::string line;
    std::getline(load, line);
    std::printf("machine load at the end (/proc/loadavg): %s\n", line.c_str());
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return bench::RunMain("console_bench", Main, argc, argv); }
