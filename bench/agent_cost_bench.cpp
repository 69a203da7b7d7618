// What a new share connection costs: the CPU of the share agents (the launcher and its
// children) per connection, one connection at a time, and then a run of many rows through the
// transfer pool, every row its own connection with one small file, 16 at once, on two servers
// in turn: rows a second, agent CPU per row, the whole time, the console's and the servers' CPU
// per row, and what the same run needs on two cores.
//
//   agent_cost_bench [rows] [--workers N] [--connections N] [--servers=A,B]
//
// Runs Samba servers of its own (tests/support/samba-test-servers.sh on loopback addresses that
// the share tests and transfer_bench do not use: 127.0.0.61-62 unless --servers names others). Needs root, like the share tests. The machine's
// load during each phase is printed beside its figures: other work on the machine slows it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/pool_end_waiter.h"
#include "platform/agent_wire.h"
#include "platform/smb_agent_client.h"
#include "profiles/config_dest.h"
#include "profiles/transfer_entry_rules.h"
#include "profiles/transfer_file_item.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"
#include "transfer/server_item.h"
#include "transfer/transfer_pool.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;
using bench::Clock;
using bench::Seconds;

// The benchmark's servers (--servers), and the folder of their Samba instances.
std::vector<std::string> g_servers{"127.0.0.61", "127.0.0.62"};
constexpr int kSharesPerServer = 32;  // rows at once never write to the same share
// Servers of other addresses (another run beside this one) have a folder of their own.
std::string SambaDir() { return "/tmp/varnel-agent-bench-samba-" + g_servers[0]; }


std::string ShareName(int i) { return "c" + std::to_string(i + 1); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// CPU seconds of a process (user, system), with its reaped children when asked.
struct Cpu {
  double user = 0, system = 0;
  double Total() const { return user + system; }
  Cpu operator-(const Cpu& o) const { return {user - o.user, system - o.system}; }
};
Cpu ProcessCpu(pid_t pid, bool withChildren) {
  const std::string line = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  std::vector<std::string> f;
  while (rest >> field) f.push_back(field);
  // After the name: state is field 3 of stat(5); utime, stime, cutime, cstime are 14 to 17.
  if (f.size() < 15) return {};
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  Cpu c{std::atof(f[11].c_str()) / tick, std::atof(f[12].c_str()) / tick};
  if (withChildren) {
    c.user += std::atof(f[13].c_str()) / tick;
    c.system += std::atof(f[14].c_str()) / tick;
  }
  return c;
}
Cpu SelfCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6, u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6};
}
// The agents' CPU: the launcher with the agents it has reaped.
Cpu AgentCpu() {
  const pid_t launcher = plat::smb::AgentLauncherPid();
  return launcher > 0 ? ProcessCpu(launcher, true) : Cpu{};
}
// The benchmark's smbd daemons with the connection processes they reaped.
Cpu ServerCpu() {
  Cpu c;
  for (const auto& server : g_servers) {
    const std::string pid = ReadText(SambaDir() + "/srv-" + server + "/pid/smbd.pid");
    if (std::atoi(pid.c_str()) > 0) {
      const Cpu one = ProcessCpu(std::atoi(pid.c_str()), true);
      c.user += one.user;
      c.system += one.system;
    }
  }
  return c;
}

// The machine's busy share of all its cores between two readings of /proc/stat.
struct MachineTicks {
  long long busy = 0, all = 0;
};
MachineTicks ReadMachine() {
  std::istringstream in(ReadText("/proc/stat"));
  std::string cpu;
  long long v[8] = {};
  in >> cpu;
  for (long long& x : v) in >> x;
  MachineTicks t;
  for (long long x : v) t.all += x;
  t.busy = t.all - v[3] - v[4];  // idle and iowait
  return t;
}
std::string Load() {
  std::istringstream in(ReadText("/proc/loadavg"));
  std::string one;
  in >> one;
  return one;
}
struct Machine {
  MachineTicks start = ReadMachine();
  std::string loadBefore = Load();
  std::string Text() const {
    const MachineTicks end = ReadMachine();
    const double busy = end.all > start.all ? 100.0 * (end.busy - start.busy) / (end.all - start.all) : 0;
    char buf[160];
    std::snprintf(buf, sizeof buf, "machine: %ld cores %.0f%% busy, load %s -> %s", sysconf(_SC_NPROCESSORS_ONLN),
                  busy, loadBefore.c_str(), Load().c_str());
    return buf;
  }
};

// One connection after the other: logon, a copy of one small file, end.
void Connections(int count, const std::string& file, const std::string& folder) {
  const Cpu agentsBefore = AgentCpu();
  const Machine machine;
  const auto started = Clock::now();
  const auto countsBefore = plat::smb::CountAgents();
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    plat::smb::SharePath share;
    share.server = g_servers[i % g_servers.size()];
    share.share = ShareName(0);
    DWORD rc = ERROR_SUCCESS;
    auto agent = plat::smb::Agent::Start(share, {"", sambatest::kUser, sambatest::kPassword}, rc);
    if (!agent) {
      ++failed;
      continue;
    }
    plat::smb::wire::Writer copy;
    copy.U8(static_cast<std::uint8_t>(plat::smb::wire::Op::Copy))
        .Str(file)
        .Str(sambatest::Unc(share.server, share.share) + "\\" + folder + "-c" + std::to_string(i) + ".txt")
        .U8(0)
        .U8(0)
        .U32(0);
    std::string reply;
    if (!agent->Call(copy.Frame(), reply) || plat::smb::wire::Reader(reply).U32() != ERROR_SUCCESS) ++failed;
  }
  const double wall = Seconds(Clock::now() - started);
  usleep(300 * 1000);  // the launcher reaps the last agents
  const Cpu agents = AgentCpu() - agentsBefore;
  const auto counts = plat::smb::CountAgents();
  std::printf("connections one at a time: %d (%d failed), %.1f ms each\n", count, failed, 1000 * wall / count);
  std::printf("  agent CPU per connection: %.4f s (user %.4f, system %.4f)\n", agents.Total() / count,
              agents.user / count, agents.system / count);
  std::printf("  agents ended by themselves: %lld, killed: %lld\n", counts.ended - countsBefore.ended,
              counts.killed - countsBefore.killed);
  std::printf("  %s\n", machine.Text().c_str());
  std::fflush(stdout);
}

// What the machine itself allows: smbclient processes that each connect, list a share and end,
// one at a time and then `workers` at once. Each is a process and a connection of its own, as
// every agent is, so the pool cannot make connections faster than this on the same machine.
void SmbclientCeiling(int count, int workers, const std::string& authFile) {
  for (const int atOnce : {1, workers}) {
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const Cpu serversBefore = ServerCpu();
    const Machine machine;
    const auto started = Clock::now();
    std::vector<pid_t> running;
    int failed = 0;
    for (int i = 0; i < count || !running.empty();) {
      if (i < count && static_cast<int>(running.size()) < atOnce) {
        const std::string service = "//" + g_servers[i % g_servers.size()] + "/" + ShareName(0);
        const pid_t pid = bench::Spawn({"smbclient", service, "-A", authFile, "-c", "ls"}, "/dev/null");
        if (pid > 0) running.push_back(pid);
        else ++failed;
        ++i;
        continue;
      }
      int status = 0;
      const pid_t done = waitpid(-1, &status, 0);
      if (done < 0) break;
      std::erase(running, done);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    const double wall = Seconds(Clock::now() - started);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const double client = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                          (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6 +
                          (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                          (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
    const Cpu servers = ServerCpu() - serversBefore;
    std::printf("smbclient alone (the machine's ceiling), %d connections %d at once: %.1f a second (%d failed)\n",
                count, atOnce, count / wall, failed);
    std::printf("  smbclient CPU per connection: %.4f s, servers' CPU per connection: %.4f s\n", client / count,
                servers.Total() / count);
    std::printf("  %s\n", machine.Text().c_str());
    std::fflush(stdout);
  }
}

void Pool(int rows, int workers, const std::string& tree, const std::string& folder) {
  CConfigDest profile{CProfileContext::None()};
  profile.SetDirection(1);
  profile.SetContinueOnError(true);
  auto* entry = new CTransferFileItem();
  entry->SetDirection(1);
  entry->SetName(tree);
  entry->SetValue("\\" + folder);
  entry->SetFilePattern("*.*");
  entry->SetFlags(transfer_entry::kCopyAlways);
  profile.AddItem(entry);

  EndWaiter waiter;
  std::vector<std::unique_ptr<CServerItem>> servers;
  std::vector<ITransferJob*> jobs;
  for (int i = 0; i < rows; ++i) {
    auto item = std::make_unique<CServerItem>();
    const int slot = i % static_cast<int>(g_servers.size() * kSharesPerServer);
    item->SetName("S" + std::to_string(i + 1));
    item->SetValue(sambatest::Unc(g_servers[slot % g_servers.size()], ShareName(slot / static_cast<int>(g_servers.size()))));
    item->SetAccount(sambatest::kUser);
    item->SetPassword(sambatest::kPassword);
    item->SetOwner(&waiter);
    jobs.push_back(item.get());
    servers.push_back(std::move(item));
  }
  CTransferPool pool;
  if (!pool.Prepare(jobs, &profile, workers)) throw std::runtime_error("the pool refused the run");
  const Cpu agentsBefore = AgentCpu(), consoleBefore = SelfCpu(), serversBefore = ServerCpu();
  const auto countsBefore = plat::smb::CountAgents();
  const Machine machine;
  const auto started = Clock::now();
  if (!pool.Start(&waiter)) throw std::runtime_error("the pool did not start");
  waiter.Wait();
  const double wall = Seconds(Clock::now() - started);
  const std::string load = machine.Text();
  usleep(300 * 1000);
  const Cpu agents = AgentCpu() - agentsBefore, console = SelfCpu() - consoleBefore,
            serverCpu = ServerCpu() - serversBefore;
  const auto counts = plat::smb::CountAgents();
  int copied = 0, failed = 0;
  for (auto& s : servers) {
    copied += s->GetCopiedCount();
    failed += s->GetFailedCount();
    s->SetOwner(nullptr);
  }
  std::printf("pool: %d rows, %d at once, one 3-byte file each on %zu servers in turn\n", rows, workers,
              g_servers.size());
  std::printf("  whole time: %.1f s, %.1f rows a second (copied %d, failed %d)\n", wall, rows / wall, copied, failed);
  std::printf("  rows by status: %s\n", waiter.Statuses().c_str());
  std::printf("  agent CPU per row: %.4f s (user %.4f, system %.4f)  target at most 0.05: %s\n",
              agents.Total() / rows, agents.user / rows, agents.system / rows,
              agents.Total() / rows <= 0.05 ? "met" : "MISSED");
  std::printf("  console CPU per row: %.4f s, servers' CPU per row: %.4f s\n", console.Total() / rows,
              serverCpu.Total() / rows);
  std::printf("  agents started: %lld, ended by themselves: %lld, killed: %lld, died: %lld\n",
              counts.started - countsBefore.started, counts.ended - countsBefore.ended,
              counts.killed - countsBefore.killed, counts.died - countsBefore.died);
  std::printf("  %s\n", load.c_str());
  // On two cores the run cannot take less than its CPU over two; the servers' share is on this
  // machine only because the benchmark's servers are.
  const double all = agents.Total() + console.Total() + serverCpu.Total();
  std::printf("  two cores: at least %.0f s for %d rows with the servers on the same machine, %.0f s without "
              "(CPU of the run / 2)\n",
              all / 2, rows, (agents.Total() + console.Total()) / 2);
  std::printf("  target %d rows in at most %.0f s: %s\n", rows, 120.0 * rows / 10000,
              wall <= 120.0 * rows / 10000 ? "met" : "MISSED");
  std::fflush(stdout);
}

int Main(int argc, char** argv) {
  int rows = 10000, workers = 16, connections = 200;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc) {
      workers = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--connections") == 0 && i + 1 < argc) {
      connections = std::atoi(argv[++i]);
    } else if (bench::TakeAddresses(argv[i], "servers", g_servers)) {
    } else if (argv[i][0] != '-' && std::atoi(argv[i]) > 0) {
      rows = std::atoi(argv[i]);
    } else {
      std::fprintf(stderr, "usage: %s [rows] [--workers N] [--connections N] [--servers=A,B]\n", argv[0]);
      return 2;
    }
  }
  testenv::IsolateHome();
  const std::string harness = std::string(VARNEL_SOURCE_DIR) + "/tests/support/samba-test-servers.sh";
  const std::string addresses = bench::JoinAddresses(g_servers);
  std::string shares;
  for (int i = 0; i < kSharesPerServer; ++i) shares += (shares.empty() ? "" : " ") + ShareName(i);
  setenv("VARNEL_SAMBA_ADDRS", addresses.c_str(), 1);
  setenv("VARNEL_SAMBA_SHARES", shares.c_str(), 1);
  setenv("VARNEL_SAMBA_DIR", SambaDir().c_str(), 1);
  std::printf("starting the benchmark's Samba servers on %s...\n", addresses.c_str());
  std::fflush(stdout);
  if (bench::Run({harness, "start"}, "/dev/null") != 0) throw std::runtime_error("the Samba servers did not start");

  const std::string work = testenv::MakeTempDir("agentbench");
  const std::string tree = work + "/tree";
  stdfs::create_directories(tree);
  testenv::WriteFileBytes(tree + "/one.txt", "abc");
  const std::string folder = "agentbench-" + std::to_string(getpid());

  int rc = 0;
  try {
    Connections(connections, tree + "/one.txt", folder);
    const Cpu launcher = ProcessCpu(plat::smb::AgentLauncherPid(), false);
    std::printf("  the launcher's own CPU (set-up once, forks): %.3f s\n", launcher.Total());
    const std::string authFile = work + "/smbclient.auth";
    bench::WriteSmbclientAuthFile(authFile);
    SmbclientCeiling(std::min(rows, 400), workers, authFile);
    Pool(rows, workers, tree, folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "agent_cost_bench: %s\n", e.what());
    rc = 1;
  }
  for (const auto& server : g_servers) {
    for (int i = 0; i < kSharesPerServer; ++i) {
      std::error_code ec;
      const std::string backing = sambatest::BackingDir(server, ShareName(i));
      stdfs::remove_all(backing + "/" + folder, ec);
      for (const auto& e : stdfs::directory_iterator(backing, ec)) {
        if (e.path().filename().string().rfind(folder, 0) == 0) stdfs::remove(e.path(), ec);
      }
    }
  }
  bench::Run({harness, "stop"}, "/dev/null");
  stdfs::remove_all(testenv::HomeDir());
  return rc;
}

}  // namespace

int main(int argc, char** argv) { return bench::RunMain("agent_cost_bench", Main, argc, argv); }
