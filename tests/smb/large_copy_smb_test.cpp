// A large file's copy on the test Samba servers, its ranges moved over several agents of the
// server into one temporary file: the file arrives byte for byte in both directions, a source
// that changes during the copy fails it, a stop in the middle leaves no temporary file, and the
// copy's progress reaches the file's size. A relay in front of the server, frozen by the test,
// makes the moment of a change or a stop certain.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/agent_wire.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/share_connections.h"
#include "platform/smb_agent_client.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_env.h"

namespace {
namespace stdfs = std::filesystem;
using namespace sambatest;
using Clock = std::chrono::steady_clock;

const std::string kRelay = LocalAddress(73);  // relays to kServer1
// Past the size from which a copy moves ranges over helpers (three of them).
constexpr std::size_t kLarge = 100u << 20;

// Content that differs in every 8 bytes, so that a range written at a wrong place shows.
std::string Pattern(std::size_t size, std::uint64_t seed) {
  std::string out(size, '\0');
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(&out[i], &x, 8);
  }
  return out;
}

std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : stdfs::directory_iterator(folder, ec))
    if (e.path().extension() == ".tmp") found.push_back(e.path().filename());
  return found;
}

// Waits until a temporary file in folder holds at least bytes.
bool WaitForTemporaryFile(const std::string& folder, std::uintmax_t bytes) {
  for (int i = 0; i < 3000; ++i) {
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(folder, ec))
      if (e.path().extension() == ".tmp" && stdfs::file_size(e.path(), ec) >= bytes) return true;
    usleep(5000);
  }
  return false;
}

enum class Direction { kSend, kReceive };

class LargeCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local = testenv::MakeTempDir("large");
    stdfs::create_directories(backing);
    stdfs::permissions(backing, stdfs::perms::all);
  }
  void TearDown() override {
    std::error_code ec;
    stdfs::remove_all(backing, ec);
    stdfs::remove_all(local, ec);
  }

  // The source and destination of a copy of big.bin on server's share.
  struct Ends {
    std::string from, to, source, landed, folder;  // folder: where the temporary file goes
  };
  Ends EndsFor(Direction d, const std::string& server) const {
    const std::string share = Unc(server) + "\\" + name + "\\big.bin";
    if (d == Direction::kSend) return {local + "/big.bin", share, local + "/big.bin", backing + "/big.bin", backing};
    return {share, local + "/big.bin", backing + "/big.bin", local + "/big.bin", local};
  }
  // Writes the source of a copy as the share's account may change it.
  static void WriteSource(const std::string& path, const std::string& bytes) {
    testenv::WriteFileBytes(path, bytes);
    stdfs::permissions(path, stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read |
                                 stdfs::perms::group_write | stdfs::perms::others_read | stdfs::perms::others_write);
  }

  // One copy through a queue of its own on a thread of its own, with its own connection to
  // server; stop ends its calls once set.
  struct Copy {
    plat::fs::CopyOutcome outcome;
    std::thread thread;
    std::atomic<bool> ended{false};
    void Start(const std::string& server, const std::string& from, const std::string& to,
               const std::atomic<int>* stop = nullptr) {
      thread = std::thread([this, server, from, to, stop] {
        plat::shares::AddConnection(Unc(server), std::string(kPassword), std::string(kUser));
        {
          const plat::fs::InterruptScope scope(stop);
          plat::fs::CopyQueue queue;
          std::vector<plat::fs::CopyOutcome> out;
          queue.Submit(1, from, to, plat::fs::DestinationState::kUnknown, 0, out);
          queue.Finish(out);
          if (!out.empty()) outcome = out.front();
        }
        plat::shares::CancelConnection(Unc(server));
        ended = true;
      });
    }
    void Wait() { thread.join(); }
  };

  std::string name = "large" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string backing = BackingDir(kServer1) + "/" + name;
  std::string local;
};

// 100 MiB sent and received arrive byte for byte, over more than one agent, and leave no
// temporary file.
TEST_F(LargeCopyTest, ALargeFileArrivesWholeInBothDirectionsOverSeveralAgents) {
  for (const Direction d : {Direction::kSend, Direction::kReceive}) {
    SCOPED_TRACE(d == Direction::kSend ? "send" : "receive");
    const Ends e = EndsFor(d, kServer1);
    const std::string content = Pattern(kLarge, d == Direction::kSend ? 1 : 2);
    WriteSource(e.source, content);
    plat::smb::ResetAgentPeak();
    Copy copy;
    copy.Start(kServer1, e.from, e.to);
    copy.Wait();
    EXPECT_TRUE(copy.outcome.ok) << copy.outcome.error;
    EXPECT_TRUE(testenv::ReadFileBytes(e.landed) == content);
    EXPECT_GE(plat::smb::CountAgents().peak, 2);
    EXPECT_TRUE(TemporaryFiles(e.folder).empty()) << ::testing::PrintToString(TemporaryFiles(e.folder));
    stdfs::remove(e.landed);
  }
}

// The resident memory of a process, in KiB (VmRSS); -1 when it cannot be read.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Once a large file has arrived from a far server, its agents give their large buffers back:
// none holds more than a small copy needs while it waits for the next request.
TEST_F(LargeCopyTest, AgentsGiveTheirLargeBuffersBackAfterTheCopy) {
  testrelay::TcpRelay relay(kRelay, kServer1);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  relay.SetDelay(5);  // far: large buffers
  const Ends e = EndsFor(Direction::kReceive, kRelay);
  const std::string content = Pattern(kLarge, 8);
  WriteSource(e.source, content);
  std::vector<long> resident;
  plat::fs::CopyOutcome outcome;
  std::thread([&] {
    plat::shares::AddConnection(Unc(kRelay), std::string(kPassword), std::string(kUser));
    {
      plat::fs::CopyQueue queue;
      std::vector<plat::fs::CopyOutcome> out;
      queue.Submit(1, e.from, e.to, plat::fs::DestinationState::kUnknown, 0, out);
      queue.Finish(out);
      if (!out.empty()) outcome = out.front();
      for (const pid_t pid : plat::smb::AgentPidsOf(kRelay)) resident.push_back(ResidentKiB(pid));
    }
    plat::shares::CancelConnection(Unc(kRelay));
  }).join();
  EXPECT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(testenv::ReadFileBytes(e.landed) == content);
  EXPECT_GE(resident.size(), 2u);
  for (const long kib : resident) EXPECT_LT(kib, 24 * 1024) << ::testing::PrintToString(resident);
}

// The source cut, or rewritten at the same size with a later write time, while its ranges are
// on the way: the copy fails with ERROR_FILE_INVALID, nothing arrives under the name and no
// temporary file is left.
TEST_F(LargeCopyTest, ASourceChangedDuringTheCopyFailsIt) {
  testrelay::TcpRelay relay(kRelay, kServer1);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  struct Case {
    const char* what;
    Direction direction;
    std::function<void(const std::string& path)> change;
  };
  const auto cut = [](const std::string& path) { stdfs::resize_file(path, 1000); };
  const auto rewrite = [](const std::string& path) {
    WriteSource(path, Pattern(kLarge, 9));
    stdfs::last_write_time(path, stdfs::last_write_time(path) + std::chrono::seconds(5));
  };
  const Case cases[] = {{"send, cut", Direction::kSend, cut},
                        {"send, rewritten", Direction::kSend, rewrite},
                        {"receive, cut", Direction::kReceive, cut},
                        {"receive, rewritten", Direction::kReceive, rewrite}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ends e = EndsFor(c.direction, kRelay);
    WriteSource(e.source, Pattern(kLarge, 3));
    plat::smb::ResetAgentPeak();
    Copy copy;
    copy.Start(kRelay, e.from, e.to);
    EXPECT_TRUE(WaitForTemporaryFile(e.folder, 8u << 20));
    relay.FreezeAfter(0);
    c.change(e.source);
    relay.Thaw();
    copy.Wait();
    EXPECT_FALSE(copy.outcome.ok);
    EXPECT_EQ(copy.outcome.error, static_cast<DWORD>(ERROR_FILE_INVALID));
    EXPECT_GE(plat::smb::CountAgents().peak, 2);
    EXPECT_FALSE(stdfs::exists(e.landed));
    EXPECT_TRUE(TemporaryFiles(e.folder).empty()) << ::testing::PrintToString(TemporaryFiles(e.folder));
    std::error_code ec;
    stdfs::remove(e.source, ec);
  }
}

// A stop while the ranges are on the way ends the copy within seconds as cancelled, with no
// temporary file left and nothing under the name.
TEST_F(LargeCopyTest, AStopInTheMiddleLeavesNoTemporaryFile) {
  testrelay::TcpRelay relay(kRelay, kServer1);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  for (const Direction d : {Direction::kSend, Direction::kReceive}) {
    SCOPED_TRACE(d == Direction::kSend ? "send" : "receive");
    const Ends e = EndsFor(d, kRelay);
    WriteSource(e.source, Pattern(kLarge, 4));
    std::atomic<int> stop{0};
    plat::smb::ResetAgentPeak();
    Copy copy;
    copy.Start(kRelay, e.from, e.to, &stop);
    EXPECT_TRUE(WaitForTemporaryFile(e.folder, 8u << 20));
    relay.FreezeAfter(0);
    const auto stopped = Clock::now();
    stop = 1;
    relay.Thaw();
    copy.Wait();
    EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(5));
    EXPECT_TRUE(copy.outcome.started);
    EXPECT_FALSE(copy.outcome.ok);
    EXPECT_EQ(copy.outcome.error, static_cast<DWORD>(ERROR_CANCELLED));
    EXPECT_GE(plat::smb::CountAgents().peak, 2);
    EXPECT_FALSE(stdfs::exists(e.landed));
    EXPECT_TRUE(TemporaryFiles(e.folder).empty()) << ::testing::PrintToString(TemporaryFiles(e.folder));
    stdfs::remove(e.source);
  }
}

// Files of one to a few of a far server's requests (below the size that asks for helpers) arrive
// whole in both directions: a read past the end in more than one request broke the agent's
// connection, and the receive then failed its source check.
TEST_F(LargeCopyTest, FilesOfAFewRequestsFromAFarServerArriveWhole) {
  testrelay::TcpRelay relay(kRelay, kServer1);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  relay.SetDelay(5);  // far enough that the agent moves bytes in requests of the negotiated size
  const std::size_t sizes[] = {(8u << 20) + 1, 10u << 20, 16u << 20, (20u << 20) + 3, 31u << 20};
  for (const Direction d : {Direction::kReceive, Direction::kSend}) {
    for (const std::size_t size : sizes) {
      SCOPED_TRACE(::testing::Message() << (d == Direction::kSend ? "send " : "receive ") << size);
      const Ends e = EndsFor(d, kRelay);
      const std::string content = Pattern(size, size);
      WriteSource(e.source, content);
      Copy copy;
      copy.Start(kRelay, e.from, e.to);
      copy.Wait();
      EXPECT_TRUE(copy.outcome.ok) << copy.outcome.error;
      EXPECT_TRUE(testenv::ReadFileBytes(e.landed) == content);
      EXPECT_TRUE(TemporaryFiles(e.folder).empty()) << ::testing::PrintToString(TemporaryFiles(e.folder));
      stdfs::remove(e.landed);
      stdfs::remove(e.source);
    }
  }
}

// The copy's progress as the console hears it grows and reaches the file's size, with the
// ranges of the helpers lent to it counted; the helpers are idle agents again afterwards.
TEST_F(LargeCopyTest, TheCopysProgressReachesTheFileSizeWithItsHelpersRanges) {
  for (const Direction d : {Direction::kSend, Direction::kReceive}) {
    SCOPED_TRACE(d == Direction::kSend ? "send" : "receive");
    const Ends e = EndsFor(d, kServer1);
    WriteSource(e.source, Pattern(kLarge, 5));
    DWORD code = ERROR_INVALID_FUNCTION;
    std::vector<std::uint64_t> told;
    std::size_t lent = 0;
    bool helpersIdle = true;
    std::thread([&] {
      plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser));
      const std::string share = d == Direction::kSend ? e.to : e.from;
      plat::smb::Agent* agent = plat::smb::AcquireAgent(share);
      ASSERT_NE(agent, nullptr);
      plat::smb::HoldAgent(agent);
      plat::smb::wire::Writer request;
      request.U8(static_cast<std::uint8_t>(plat::smb::wire::Op::Copy))
          .Str(e.from)
          .Str(e.to)
          .U8(0)
          .U8(static_cast<std::uint8_t>(plat::fs::DestinationState::kUnknown))
          .U32(0)
          .Str("");
      ASSERT_TRUE(agent->Send(request.Frame()));
      std::vector<plat::smb::Agent*> helpers;
      for (;;) {
        std::string result;
        const auto got = agent->Receive(result);
        if (agent->progress() > 0 && (told.empty() || agent->progress() != told.back())) told.push_back(agent->progress());
        if (got == plat::smb::Agent::Got::Result) {
          plat::smb::wire::Reader r(result);
          code = r.U32();
          break;
        }
        ASSERT_NE(got, plat::smb::Agent::Got::Lost);
        // Every agent of the server is busy: each helper asked for is a further one.
        while (helpers.size() < agent->helpersWanted()) {
          plat::smb::Agent* helper = plat::smb::AcquireAgent(share);
          ASSERT_NE(helper, nullptr);
          plat::smb::HoldAgent(helper, plat::smb::Lease::kLent);
          ASSERT_TRUE(agent->Lend(*helper));
          helpers.push_back(helper);
        }
        pollfd p{agent->fd(), POLLIN, 0};
        ::poll(&p, 1, 50);
      }
      plat::smb::FreeAgent(agent);
      lent = helpers.size();
      for (plat::smb::Agent* h : helpers) {
        plat::smb::FreeAgent(h);
        // An idle helper answers its next request.
        plat::fs::FindData found;
        plat::smb::wire::Writer stat;
        stat.U8(static_cast<std::uint8_t>(plat::smb::wire::Op::Stat)).Str(share).U8(1);
        std::string reply;
        helpersIdle = helpersIdle && h->Call(stat.Frame(), reply);
      }
      plat::shares::CancelConnection(Unc(kServer1));
    }).join();
    EXPECT_EQ(code, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_GE(lent, 1u);
    EXPECT_TRUE(helpersIdle);
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << ::testing::PrintToString(told);
    EXPECT_EQ(told.back(), kLarge);
    stdfs::remove(e.landed);
  }
}

// A copy announced before it is handed over (Expect) begins the helpers a large file asks for,
// within the queue's width beside the copy itself, and none for a file below that size; the
// copy handed over next moves its ranges over those and begins no others.
TEST_F(LargeCopyTest, AnAnnouncedLargeCopyBeginsItsHelpersWithinTheWidth) {
  const struct {
    std::size_t size;
    int width;
    long long helpers;
  } cases[] = {{kLarge, 0, 3}, {kLarge, 3, 2}, {kLarge, 1, 0}, {(32u << 20) - 1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes, width " << c.width);
    const Ends e = EndsFor(Direction::kSend, kServer1);
    const std::string content = Pattern(c.size, 7);
    WriteSource(e.source, content);
    long long begun = -1, started = -1;
    plat::fs::CopyOutcome outcome;
    std::thread([&] {
      plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser));
      {
        // The row's own agent stands before the copy is announced.
        ASSERT_NE(plat::smb::AcquireAgent(e.to), nullptr);
        const long long before = plat::smb::CountAgents().started;
        plat::fs::CopyQueue queue(c.width);
        queue.Expect(e.from, e.to, c.size);
        begun = plat::smb::CountAgents().started - before;
        std::vector<plat::fs::CopyOutcome> out;
        queue.Submit(1, e.from, e.to, plat::fs::DestinationState::kUnknown, 0, out);
        queue.Finish(out);
        started = plat::smb::CountAgents().started - before;
        if (!out.empty()) outcome = out.front();
      }
      plat::shares::CancelConnection(Unc(kServer1));
    }).join();
    EXPECT_EQ(begun, c.helpers);
    EXPECT_EQ(started, c.helpers);
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(testenv::ReadFileBytes(e.landed) == content);
    stdfs::remove(e.landed);
  }
}

// Beside it: a row of a few small files to a server that answers at once opens no further
// connections it cannot use (its copies end before another agent would have logged on), and
// every file arrives.
TEST_F(LargeCopyTest, AFewSmallFilesToANearServerOpenNoFurtherConnections) {
  const int files = 11;
  for (int i = 0; i < files; ++i) testenv::WriteFileBytes(local + "/f" + std::to_string(i) + ".txt", Pattern(4096, i));
  const long long startedBefore = plat::smb::CountAgents().started;
  std::vector<plat::fs::CopyOutcome> out;
  std::thread([&] {
    plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser));
    {
      plat::fs::CopyQueue queue;
      for (int i = 0; i < files; ++i) {
        const std::string leaf = "\\f" + std::to_string(i) + ".txt";
        queue.Submit(static_cast<std::uint64_t>(i), local + leaf, Unc(kServer1) + "\\" + name + leaf,
                     plat::fs::DestinationState::kMissing, 0, out);
      }
      queue.Finish(out);
    }
    plat::shares::CancelConnection(Unc(kServer1));
  }).join();
  ASSERT_EQ(out.size(), static_cast<std::size_t>(files));
  for (const auto& o : out) EXPECT_TRUE(o.ok) << o.tag << ": " << o.error;
  for (int i = 0; i < files; ++i)
    EXPECT_EQ(testenv::ReadFileBytes(backing + "/f" + std::to_string(i) + ".txt"), Pattern(4096, i));
  EXPECT_LE(plat::smb::CountAgents().started - startedBefore, 2);
}

}  // namespace
