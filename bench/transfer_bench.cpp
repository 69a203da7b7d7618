// Sends one tree to four shares with the transfer pool (four workers) and with smbclient (four
// processes at once), then once more with the pool onto the unchanged shares with "skip when
// the same", then the same to sixteen shares with sixteen workers; counts the SMB requests a
// new small file costs and the peak memory of this process with its share agents.
//
//   transfer_bench [--small|--requests|--mixed|--mixed-small] [--servers=A,B,C,D]
//                  [--more-servers=A,B,C,D] [--relays=A,...,H]
//
// --requests counts only the requests per file (new and replaced) and per one-file row; --mixed sends only a mixed
// tree to eight servers at once, directly and through relays that hold each packet 10 ms each
// way, beside smbclient on the same servers.
//
// Runs Samba servers of its own (tests/support/samba-test-servers.sh on loopback addresses
// that the share tests do not use: 127.0.0.20-23 and 28-31, relays on 127.0.0.70-77, unless the
// options name others), so a test run, or a second benchmark on other addresses, beside it does
// not disturb it. Needs root,
// like the share tests.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <mutex>
#include <string>
#include <vector>
#include <atomic>
#include <sstream>
#include <thread>

#include "bench/bench_support.h"
#include "bench/pool_end_waiter.h"
#include "platform/smb_agent_client.h"
#include "profiles/config_dest.h"
#include "profiles/transfer_entry_rules.h"
#include "profiles/transfer_file_item.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_env.h"
#include "transfer/page_log.h"
#include "transfer/server_item.h"
#include "transfer/server_job.h"
#include "transfer/transfer_observer.h"
#include "transfer/transfer_pool.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;
using bench::Cleanup;
using bench::Clock;
using bench::Run;
using bench::Seconds;
using bench::RequestsOf;
using bench::SmbRequestsByKind;
using bench::Total;
using bench::Spawn;
using bench::Wait;
using bench::WriteFile;

// Workers of the four-share runs, and RunPool's default.
constexpr int kWorkers = 4;
// Small files per folder in MakeTree; CountRequests also caps its counted files with it, since it
// sends only folder d00.
constexpr int kFilesPerFolder = 100;

// Files and Bytes are the totals each share must hold after a run. For kFullTree: 2000 × 4096 + 16
// × 16 MiB = 276,627,456 bytes in 2016 files.
struct TreeShape {
  int smallFiles;
  std::size_t smallSize;
  int bigFiles;
  std::size_t bigSize;
  int Files() const { return smallFiles + bigFiles; }
  std::uint64_t Bytes() const {
    return static_cast<std::uint64_t>(smallFiles) * smallSize + static_cast<std::uint64_t>(bigFiles) * bigSize;
  }
};
// kSmallTree: 200 × 4096 + 4 × 1 MiB = 5,013,504 bytes in 204 files.
constexpr TreeShape kFullTree{2000, 4 << 10, 16, 16 << 20};
constexpr TreeShape kSmallTree{200, 4 << 10, 4, 1 << 20};

struct Share {
  std::string server, name;
  std::string Unc() const { return sambatest::Unc(server, name); }
  std::string Backing() const { return sambatest::BackingDir(server, name); }
};
// The benchmark's own servers, each with four shares (--servers).
std::vector<std::string> g_servers{"127.0.0.20", "127.0.0.21", "127.0.0.22", "127.0.0.23"};
// Four more for the mixed tree to eight servers, and the relays in front of the eight
// (--more-servers, --relays).
std::vector<std::string> g_moreServers{"127.0.0.28", "127.0.0.29", "127.0.0.30", "127.0.0.31"};
std::vector<std::string> g_relays{"127.0.0.70", "127.0.0.71", "127.0.0.72", "127.0.0.73",
                                  "127.0.0.74", "127.0.0.75", "127.0.0.76", "127.0.0.77"};
constexpr int kRelayDelayMs = 10;
const std::vector<std::string> kShareNames{"b1", "b2", "b3", "b4"};
// The servers' folder: one of their own for other addresses (another run beside this one).
std::string BenchSambaDir() { return "/tmp/varnel-bench-samba-" + g_servers[0]; }

// One share on each server, or every share of every server.
std::vector<Share> Shares(bool all) {
  // Share names form the outer loop, so with all the order is b1 on every server, then b2, and so
  // on (16 shares). Without it the break leaves b1 on each of the four servers.
  std::vector<Share> out;
  for (const auto& name : kShareNames) {
    for (const auto& server : g_servers) out.push_back({server, name});
    if (!all) break;
  }
  return out;
}

// small/dNN/fNNNN.bin in folders of kFilesPerFolder, big/bNN.bin.
void MakeTree(const std::string& root, const TreeShape& shape) {
  char name[64];
  for (int i = 0; i < shape.smallFiles; ++i) {
    // The folder number is i / kFilesPerFolder, and each folder is created at its first file (i %
    // kFilesPerFolder == 0). This needs the files made in rising order. Example: i = 250 gives
    // /small/d02/f0250.bin.
    std::snprintf(name, sizeof name, "/small/d%02d", i / kFilesPerFolder);
    const std::string folder = root + name;
    if (i % kFilesPerFolder == 0) stdfs::create_directories(folder);
    std::snprintf(name, sizeof name, "/f%04d.bin", i);
    // The third argument is i + 1 for small files and starts at 1000003 for big ones, so no two
    // files get the same value.
    WriteFile(folder + name, shape.smallSize, static_cast<std::uint64_t>(i) + 1);
  }
  stdfs::create_directories(root + "/big");
  for (int i = 0; i < shape.bigFiles; ++i) {
    std::snprintf(name, sizeof name, "/big/b%02d.bin", i);
    WriteFile(root + name, shape.bigSize, 1000003ull + static_cast<std::uint64_t>(i));
  }
}

// What an administrator sends most: 30 folders up to 4 deep, 3,000 files of 0 to 256 KiB and
// two of 100 MiB (--small: a tenth of the files, two of 4 MiB).
void MakeMixedTree(const std::string& root, bool small) {
  std::vector<std::string> folders;
  for (int i = 0; i < 30; ++i) {
    // Each folder below the one a third of its number: depths 1 to 4.
    folders.push_back(i == 0 ? root + "/d0" : folders[(i - 1) / 3] + "/d" + std::to_string(i));
    stdfs::create_directories(folders.back());
  }
  const int smallFiles = small ? 300 : 3000;
  for (int i = 0; i < smallFiles; ++i) {
    // Sizes run from 0 to 256 KiB inclusive. Example: i = 34 gives 34 × 7919 = 269,246, and
    // 269,246 mod 262,145 = 7,101 bytes. Files go round-robin over the 30 folders.
    const std::size_t size = (static_cast<std::size_t>(i) * 7919u) % ((256u << 10) + 1);
    WriteFile(folders[static_cast<std::size_t>(i) % folders.size()] + "/m" + std::to_string(i) + ".bin", size,
              static_cast<std::uint64_t>(i) + 1);
  }
  // Two big files, in folders 0 and 7, of 100 MiB, or 4 MiB with small.
  const std::size_t big = static_cast<std::size_t>(small ? 4 : 100) << 20;
  for (int i = 0; i < 2; ++i) {
    WriteFile(folders[static_cast<std::size_t>(i) * 7] + "/big" + std::to_string(i) + ".bin", big,
              77u + static_cast<std::uint64_t>(i));
  }
}

struct Count {
  int files = 0;
  std::uint64_t bytes = 0;
};
// Counts only regular files, with their sizes. A root that does not exist gives zero files and
// bytes, which the callers report as a mismatch.
Count CountFiles(const std::string& root) {
  Count c;
  std::error_code ec;
  if (!stdfs::exists(root, ec)) return c;
  for (const auto& e : stdfs::recursive_directory_iterator(root, ec)) {
    if (!e.is_regular_file()) continue;
    ++c.files;
    c.bytes += e.file_size();
  }
  return c;
}

// Totals over every row of one run; seconds runs from Start to the pool's end.
struct PoolResult {
  double seconds = 0;
  int copied = 0, skipped = 0, failed = 0;
};

// One pool run of the tree to serverFolder on every share.
PoolResult RunPool(std::vector<std::unique_ptr<CServerItem>>& servers, const std::string& tree,
                   const std::string& serverFolder, int flags, int workers = kWorkers) {
  // A profile with a single entry for the whole tree, subfolders included, with the caller's
  // flags. Continue-on-error makes a failed file count as failed instead of ending its row.
  CConfigDest profile{CProfileContext::None()};
  profile.SetDirection(1);
  profile.SetContinueOnError(true);
  auto* entry = new CTransferFileItem();
  entry->SetDirection(1);
  entry->SetName(tree);
  entry->SetValue(serverFolder);
  entry->SetFilePattern("*.*");
  entry->SetFlags(flags);
  entry->SetSubdirectories(1);
  profile.AddItem(entry);

  // The local waiter owns every row for the run. Each row's owner is cleared below, before the
  // waiter goes out of scope.
  EndWaiter waiter;
  std::vector<ITransferJob*> rows;
  for (auto& s : servers) {
    s->SetOwner(&waiter);
    rows.push_back(s.get());
  }
  CTransferPool pool;
  PoolResult r;
  // Prepare is outside the timed span; timing starts just before Start and ends when
  // OnPoolFinished wakes Wait.
  if (!pool.Prepare(rows, &profile, workers)) throw std::runtime_error("the pool refused the run");
  const auto started = Clock::now();
  if (!pool.Start(&waiter)) throw std::runtime_error("the pool did not start");
  waiter.Wait();
  r.seconds = Seconds(Clock::now() - started);
  for (auto& s : servers) {
    // For each row with failures, at most its first three error rows go to stderr; shown counts
    // error rows only.
    if (s->GetFailedCount() > 0 && s->GetLogPage()) {
      int shown = 0;
      for (const auto& row : s->GetLogPage()->GetRows()) {
        if (row.level == CServerJob::LOG_ERROR && shown++ < 3)
          std::fprintf(stderr, "  %s %s %s\n", row.event.c_str(), row.subject.c_str(), row.detail.c_str());
      }
    }
    r.copied += s->GetCopiedCount();
    r.skipped += s->GetSkippedCount();
    r.failed += s->GetFailedCount();
    s->SetOwner(nullptr);
  }
  return r;
}

// smbclient, one process per share, all at once: the tree to serverFolder (one level below the
// share root, which must exist). The wall time, or a negative value when a process failed.
double RunSmbclient(const std::vector<Share>& shares, const std::string& tree, const std::string& parent,
                    const std::string& leaf, const std::string& authFile, const std::string& logDir) {
  // Every process is spawned before any is waited for, so the time spans until the last one exits.
  // Each process writes its own log, numbered by share index, which smbclientRun reads back on
  // failure.
  std::vector<pid_t> pids;
  const auto started = Clock::now();
  for (std::size_t i = 0; i < shares.size(); ++i) {
    const Share& s = shares[i];
    // -D changes into the run folder. The commands make the leaf folder, enter it, set the local
    // folder to the tree, turn on recursion, turn off prompting, and put everything.
    pids.push_back(Spawn({"smbclient", "//" + s.server + "/" + s.name, "-A", authFile, "-D", parent, "-c",
                          "mkdir " + leaf + "; cd " + leaf + "; lcd " + tree + "; recurse; prompt; mput *"},
                         logDir + "/smbclient-" + std::to_string(i) + ".log"));
  }
  bool ok = true;
  // The Wait call comes before && ok, so every process is reaped even after one has failed.
  for (pid_t pid : pids) ok = Wait(pid) == 0 && ok;
  const double seconds = Seconds(Clock::now() - started);
  return ok ? seconds : -1;
}


// Memory of this process and of its share agents with their launcher (proportional set size,
// so that the libraries and pages they share count once), sampled every 20 ms.
class MemorySampler {
 public:
  // Members start in declaration order, and thread_ is declared last, so the atomics hold their
  // initial values before Loop runs.
  MemorySampler() : thread_([this] { Loop(); }) {}
  // Sampling lasts for the object's lifetime; the destructor ends the loop within one 20 ms sleep,
  // then joins.
  ~MemorySampler() {
    stop_ = true;
    thread_.join();
  }
  double PeakBytes() const { return static_cast<double>(peak_.load()); }
  int AgentsAtPeak() const { return agents_.load(); }

 private:
  // Returns the Pss line of smaps_rollup in bytes (the file gives kB). It returns 0 when the
  // process has gone or the line is absent. Lines that do not start with Pss: are skipped whole.
  static long long RssOf(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/smaps_rollup");
    std::string key;
    while (in >> key) {
      if (key == "Pss:") {
        long long kb = 0;
        in >> kb;
        return kb * 1024;
      }
      std::getline(in, key);
    }
    return 0;
  }
  void Loop() {
    const std::string self = std::to_string(getpid());
    while (!stop_) {
      long long total = RssOf(self);
      int agents = 0;
      // The agents' launcher is this process's child, the agents are the launcher's.
      const std::string launcher = std::to_string(plat::smb::AgentLauncherPid());
      std::error_code ec;
      for (const auto& e : stdfs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The command name sits between parentheses in stat. The last ')' marks its end, and state
        // and parent pid follow it. The kernel truncates names to 15 characters, hence the
        // shortened prefix.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(varnel-smb-age") == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        // A match whose parent is this process counts toward the total. Only matches whose parent
        // is the launcher are also counted as agents.
        if (ppid != self && ppid != launcher) continue;
        total += RssOf(pid);
        agents += ppid == launcher;
      }
      // The peak and the agent count of the same sample are stored together; only this thread
      // writes them.
      if (total > peak_) {
        peak_ = total;
        agents_ = agents;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::atomic<bool> stop_{false};
  std::atomic<long long> peak_{0};
  std::atomic<int> agents_{0};
  std::thread thread_;
};

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// A later option overrides the tree shape set by an earlier one. An unknown argument prints the
// usage and returns 2.
int Main(int argc, char** argv) {
  TreeShape shape = kFullTree;
  bool requestsOnly = false, mixedOnly = false, mixedSmall = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0) {
      shape = kSmallTree;
    } else if (std::strcmp(argv[i], "--requests") == 0) {
      shape = kSmallTree;
      requestsOnly = true;
    } else if (std::strcmp(argv[i], "--mixed") == 0) {
      shape = kSmallTree;
      mixedOnly = true;
    } else if (std::strcmp(argv[i], "--mixed-small") == 0) {
      shape = kSmallTree;
      mixedOnly = mixedSmall = true;
    } else if (bench::TakeAddresses(argv[i], "servers", g_servers) ||
               bench::TakeAddresses(argv[i], "more-servers", g_moreServers) ||
               bench::TakeAddresses(argv[i], "relays", g_relays)) {
    } else {
      std::fprintf(stderr, "usage: %s [--small|--requests|--mixed|--mixed-small] [--servers=A,B,C,D] [--more-servers=A,B,C,D] [--relays=A,...,H]\n  --requests  only the SMB requests per file and per row\n  --mixed  only the mixed tree to eight servers, directly and through relays that add %d ms each way\n  --mixed-small  the same with a tenth of the files\n  --small  %d files of %zu KiB and %d of %zu MiB instead of "
                   "%d of %zu KiB and %d of %zu MiB\n", argv[0], kRelayDelayMs, kSmallTree.smallFiles, kSmallTree.smallSize >> 10,
                   kSmallTree.bigFiles, kSmallTree.bigSize >> 20, kFullTree.smallFiles, kFullTree.smallSize >> 10,
                   kFullTree.bigFiles, kFullTree.bigSize >> 20);
      return 2;
    }
  }
  Cleanup cleanup;
  IsolateHome(cleanup);

  // The harness script takes its addresses (all eight servers), share names and folder from the
  // environment, so it starts the benchmark's own servers.
  const std::string harness = std::string(VARNEL_SOURCE_DIR) + "/tests/support/samba-test-servers.sh";
  const std::string work = testenv::MakeTempDir("bench");
  const std::string harnessLog = work + "/harness.log";
  std::string addresses, shareNames;
  for (const auto& a : g_servers) addresses += (addresses.empty() ? "" : " ") + a;
  for (const auto& a : g_moreServers) addresses += " " + a;
  for (const auto& n : kShareNames) shareNames += (shareNames.empty() ? "" : " ") + n;
  setenv("VARNEL_SAMBA_ADDRS", addresses.c_str(), 1);
  setenv("VARNEL_SAMBA_SHARES", shareNames.c_str(), 1);
  setenv("VARNEL_SAMBA_DIR", BenchSambaDir().c_str(), 1);
  setenv("VARNEL_SAMBA_PROFILE", "1", 1);
  std::printf("starting the benchmark's Samba servers on %s...\n", addresses.c_str());
  std::fflush(stdout);
  // On failure the whole harness log goes to stderr. The stop action is registered only after a
  // start that succeeded.
  if (Run({harness, "start"}, harnessLog) != 0) {
    std::fprintf(stderr, "the Samba servers did not start (%s)\n", harnessLog.c_str());
    std::ifstream log(harnessLog);
    std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    return 1;
  }
  cleanup.Add([harness] { Run({harness, "stop"}, "/dev/null"); });

  const std::string tree = work + "/tree";
  const auto madeAt = Clock::now();
  MakeTree(tree, shape);
  std::printf("tree: %d files of %zu KiB and %d of %zu MiB (%.1f MiB) made in %.1f s\n", shape.smallFiles,
              shape.smallSize >> 10, shape.bigFiles, shape.bigSize >> 20, shape.Bytes() / 1048576.0,
              Seconds(Clock::now() - madeAt));

  // Everything on the shares goes below one folder of this run.
  const std::string runFolder = "bench-" + std::to_string(getpid());
  // Every share any mode writes to: all 16 on the main servers plus b1 on the four more servers.
  // Each gets the run folder removed at cleanup.
  std::vector<Share> cleaned = Shares(true);
  for (const auto& server : g_moreServers) cleaned.push_back({server, kShareNames[0]});
  for (const Share& s : cleaned) {
    const std::string backing = s.Backing() + "/" + runFolder;
    cleanup.Add([backing] {
      std::error_code ec;
      stdfs::remove_all(backing, ec);
    });
  }

  // The password reaches smbclient through a file only this user can read.
  const std::string authFile = work + "/smbclient.auth";
  {
    // Mode 0600 is set as the file is created; O_TRUNC rewrites a file left from before.
    const int fd = ::open(authFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + authFile);
    const std::string text = std::string("username = ") + sambatest::kUser + "\npassword = " + sambatest::kPassword +
                             "\ndomain = VARNELTEST\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot write " + authFile);
  }

  // Rows are named S1..Sn in share order, and all use the test account.
  auto makeServers = [](const std::vector<Share>& shares) {
    std::vector<std::unique_ptr<CServerItem>> servers;
    for (std::size_t i = 0; i < shares.size(); ++i) {
      auto item = std::make_unique<CServerItem>();
      item->SetName("S" + std::to_string(i + 1));
      item->SetValue(shares[i].Unc());
      item->SetAccount(sambatest::kUser);
      item->SetPassword(sambatest::kPassword);
      servers.push_back(std::move(item));
    }
    return servers;
  };
  // Every share is checked and each mismatch reported, not just the first; the expected values are
  // the shape's totals.
  auto checkShares = [&](const std::vector<Share>& shares, const std::string& leaf, const char* what) {
    bool ok = true;
    for (const Share& s : shares) {
      const Count c = CountFiles(s.Backing() + "/" + runFolder + "/" + leaf);
      if (c.files != shape.Files() || c.bytes != shape.Bytes()) {
        std::fprintf(stderr, "%s: %s holds %d files, %llu bytes; expected %d, %llu\n", what, s.Unc().c_str(),
                     c.files, static_cast<unsigned long long>(c.bytes), shape.Files(),
                     static_cast<unsigned long long>(shape.Bytes()));
        ok = false;
      }
    }
    return ok;
  };
  // When a process fails or a share's contents differ, the first 20 lines of each process's log go
  // to stderr and the result is -1.
  auto smbclientRun = [&](const std::vector<Share>& shares, const std::string& leaf) {
    const double seconds = RunSmbclient(shares, tree, runFolder, leaf, authFile, work);
    if (seconds < 0 || !checkShares(shares, leaf, "smbclient")) {
      std::fprintf(stderr, "smbclient failed; its output:\n");
      for (std::size_t i = 0; i < shares.size(); ++i) {
        std::ifstream log(work + "/smbclient-" + std::to_string(i) + ".log");
        std::string line;
        for (int n = 0; n < 20 && std::getline(log, line); ++n) std::fprintf(stderr, "  %s\n", line.c_str());
      }
      return -1.0;
    }
    return seconds;
  };

  // Requests the server answered, one share, one worker: for new small files (folder set-up
  // included) and for a row of one file into a new folder, beside smbclient doing the same.
  auto CountRequests = [&] {
    const std::string smallTree = tree + "/small/d00";
    // d00 holds the first min(smallFiles, 100) files, which is 100 for both shapes.
    const int smallCount = std::min(shape.smallFiles, kFilesPerFolder);
    const std::string counted = g_servers[0];
    const std::string conf = BenchSambaDir() + "/srv-" + counted + "/smb.conf";
    const Share share{counted, kShareNames[1]};
    std::vector<std::unique_ptr<CServerItem>> one = makeServers({share});
    // A run into warm comes before the counted runs and is not itself counted. Every count uses
    // share b2 on the first server and that server's smb.conf.
    RunPool(one, smallTree, "\\" + runFolder + "\\warm", transfer_entry::kCopyAlways, 1);
    std::printf("SMB requests per new small file:  %s\n", RequestsOf(conf, [&] {
      RunPool(one, smallTree, "\\" + runFolder + "\\counted", transfer_entry::kCopyAlways, 1);
    }, smallCount).c_str());
    std::printf("  smbclient:                      %s\n", RequestsOf(conf, [&] {
      if (RunSmbclient({share}, smallTree, runFolder, "counted-smbclient", authFile, work) < 0)
        std::fprintf(stderr, "smbclient failed\n");
    }, smallCount).c_str());
    // The same files again: each replaces the file the run before left (its old file steps aside).
    std::printf("SMB requests per replaced small file: %s\n", RequestsOf(conf, [&] {
      // Same files into the same folder as the first counted run, so each one replaces an existing
      // file.
      RunPool(one, smallTree, "\\" + runFolder + "\\counted", transfer_entry::kCopyAlways, 1);
    }, smallCount).c_str());
    const std::string oneFile = work + "/one";
    stdfs::create_directories(oneFile);
    WriteFile(oneFile + "/one.bin", 4 << 10, 7);
    std::printf("SMB requests per one-file row:    %s\n", RequestsOf(conf, [&] {
      RunPool(one, oneFile, "\\" + runFolder + "\\one", transfer_entry::kCopyAlways, 1);
    }, 1).c_str());
    std::printf("  smbclient:                      %s\n", RequestsOf(conf, [&] {
      if (RunSmbclient({share}, oneFile, runFolder, "one-smbclient", authFile, work) < 0)
        std::fprintf(stderr, "smbclient failed\n");
    }, 1).c_str());
    std::fflush(stdout);
  };
  // --requests stops here, before the memory sampler is created.
  if (requestsOnly) {
    CountRequests();
    return 0;
  }
  // The mixed tree to eight servers at once, by the pool and by smbclient, directly and through
  // the relays; files, bytes and requests checked on every server.
  auto RunMixed = [&] {
    const std::string mixedTree = work + "/mixed";
    const auto madeAt = Clock::now();
    MakeMixedTree(mixedTree, mixedSmall);
    const Count local = CountFiles(mixedTree);
    std::printf("mixed tree: 30 folders, %d files (%.1f MiB) made in %.1f s\n", local.files, local.bytes / 1048576.0,
                Seconds(Clock::now() - madeAt));
    // b1 on all eight servers. Relay i listens on g_relays[i] and forwards to server i, delaying
    // each way.
    std::vector<Share> eight;
    for (const auto& server : g_servers) eight.push_back({server, kShareNames[0]});
    for (const auto& server : g_moreServers) eight.push_back({server, kShareNames[0]});
    std::vector<std::unique_ptr<testrelay::TcpRelay>> relays;
    std::vector<Share> relayed;
    for (std::size_t i = 0; i < eight.size(); ++i) {
      relays.push_back(std::make_unique<testrelay::TcpRelay>(g_relays[i], eight[i].server));
      relays.back()->SetDelay(kRelayDelayMs);
      if (!relays.back()->ok()) throw std::runtime_error("cannot listen on " + g_relays[i]);
      relayed.push_back({g_relays[i], kShareNames[0]});
    }
    // The request total over all eight servers, or -1 when any server's count cannot be read. In
    // that case the per-file line below is not printed.
    auto requests = [&] {
      long long total = 0;
      for (const Share& s : eight) {
        const long long n = Total(SmbRequestsByKind(BenchSambaDir() + "/srv-" + s.server + "/smb.conf"));
        if (n < 0) return -1LL;
        total += n;
      }
      return total;
    };
    auto landed = [&](const std::string& leaf, const char* what) {
      bool ok = true;
      for (const Share& s : eight) {
        const Count c = CountFiles(s.Backing() + "/" + runFolder + "/" + leaf);
        if (c.files != local.files || c.bytes != local.bytes) {
          std::fprintf(stderr, "%s: %s holds %d files, %llu bytes; expected %d, %llu\n", what, s.Unc().c_str(),
                       c.files, static_cast<unsigned long long>(c.bytes), local.files,
                       static_cast<unsigned long long>(local.bytes));
          ok = false;
        }
      }
      return ok;
    };
    // Files sent per run over all servers. For example, the full mixed tree: 3002 files × 8 =
    // 24,016.
    const int files = local.files * static_cast<int>(eight.size());
    // Direct first, then through the relays; each pass runs the pool with one worker per server,
    // then smbclient into its own leaf.
    for (const bool throughRelays : {false, true}) {
      const std::vector<Share>& target = throughRelays ? relayed : eight;
      const std::string leaf = throughRelays ? "mixed-relayed" : "mixed";
      auto servers = makeServers(target);
      const long long before = requests();
      const PoolResult pool = RunPool(servers, mixedTree, "\\" + runFolder + "\\" + leaf + "-pool",
                                      transfer_entry::kCopyAlways, static_cast<int>(target.size()));
      const long long poolRequests = requests() - before;
      if (pool.failed != 0) std::fprintf(stderr, "pool: %d copies failed\n", pool.failed);
      if (pool.failed != 0 || !landed(leaf + "-pool", "pool")) return 1;
      const long long before2 = requests();
      const double smb = RunSmbclient(target, mixedTree, runFolder, leaf + "-smbclient", authFile, work);
      const long long smbRequests = requests() - before2;
      if (smb < 0 || !landed(leaf + "-smbclient", "smbclient")) return 1;
      // Limit 1.1 direct, 1.2 through relays. Example: pool 11 s against smbclient 10 s gives
      // 1.10, met directly.
      const double ratio = pool.seconds / smb;
      const double limit = throughRelays ? 1.2 : 1.1;
      std::printf("%s, 8 servers at once: pool %.2f s, smbclient %.2f s\n",
                  throughRelays ? "through relays (+10 ms each way)" : "directly", pool.seconds, smb);
      std::printf("  pool / smbclient: %.2f    target at most %.1f%s: %s\n", ratio, limit,
                  throughRelays ? "" : " (aim 0.9)", Verdict(ratio <= limit));
      if (before >= 0) {
        std::printf("  SMB requests per file: pool %.2f, smbclient %.2f\n",
                    static_cast<double>(poolRequests) / files, static_cast<double>(smbRequests) / files);
      }
      std::fflush(stdout);
    }
    return 0;
  };
  if (mixedOnly) return RunMixed();


  // Sampling runs from here to the end of Main. The peak therefore covers the four-share, skip and
  // sixteen-share passes and CountRequests.
  MemorySampler memory;
  const std::vector<Share> four = Shares(false);
  auto servers = makeServers(four);
  // Example: the full tree on four shares needs 2016 × 4 = 8064 copies.
  const int expectedFiles = shape.Files() * static_cast<int>(four.size());
  std::printf("shares: %zu (%s ...), pool workers: %d\n\n", four.size(), four[0].Unc().c_str(), kWorkers);
  std::fflush(stdout);

  const PoolResult first = RunPool(servers, tree, "\\" + runFolder + "\\pool", transfer_entry::kCopyAlways);
  std::printf("pool, first pass:             %8.2f s  (copied %d, failed %d)\n", first.seconds, first.copied,
              first.failed);
  std::fflush(stdout);
  if (first.copied != expectedFiles || first.failed != 0 || !checkShares(four, "pool", "pool")) return 1;

  const double smbclient = smbclientRun(four, "smbclient");
  if (smbclient < 0) return 1;
  const double ratio = first.seconds / smbclient;
  std::printf("smbclient, 4 processes:       %8.2f s\n", smbclient);
  std::printf("pool / smbclient:             %8.2f    target at most 1.00 (aim 0.80): %s\n", ratio,
              Verdict(ratio <= 1.0));
  std::fflush(stdout);

  // Same target folder as the first pass, with kSkipIfSame added. Every file must be skipped, and
  // the pass should take at most a tenth of smbclient's time.
  const PoolResult second = RunPool(servers, tree, "\\" + runFolder + "\\pool",
                                    transfer_entry::kCopyAlways | transfer_entry::kSkipIfSame);
  const double skipRatio = second.seconds / smbclient;
  std::printf("pool, unchanged tree (0x200): %8.2f s  (copied %d, skipped %d, failed %d)\n", second.seconds,
              second.copied, second.skipped, second.failed);
  std::printf("skip pass / smbclient:        %8.2f    target at most 0.10: %s\n", skipRatio, Verdict(skipRatio <= 0.1));
  std::fflush(stdout);
  if (second.skipped != expectedFiles || second.failed != 0) return 1;

  // All 16 shares, with 16 pool workers and 16 smbclient processes, each into its own leaf.
  const std::vector<Share> sixteen = Shares(true);
  auto servers16 = makeServers(sixteen);
  const PoolResult wide = RunPool(servers16, tree, "\\" + runFolder + "\\pool16", transfer_entry::kCopyAlways,
                                  static_cast<int>(sixteen.size()));
  if (wide.failed != 0 || !checkShares(sixteen, "pool16", "pool, 16 shares")) return 1;
  const double smbclient16 = smbclientRun(sixteen, "smbclient16");
  if (smbclient16 < 0) return 1;
  std::printf("pool, 16 shares, 16 workers:  %8.2f s; smbclient, 16 processes: %.2f s\n", wide.seconds, smbclient16);
  std::printf("pool / smbclient, 16 shares:  %8.2f\n", wide.seconds / smbclient16);
  std::fflush(stdout);

  // The request counts also run after the full passes, before the peak memory is printed.
  CountRequests();
  std::printf("peak memory, console with its agents: %.1f MiB (%d agents at the peak)\n",
              memory.PeakBytes() / 1048576.0, memory.AgentsAtPeak());
  return 0;
}

}  // namespace

// Main runs inside bench::RunMain under the benchmark's name.
int main(int argc, char** argv) { return bench::RunMain("transfer_bench", Main, argc, argv); }
