// The share agents as processes: each connection's agent is a child of the process's launcher,
// ends by itself at the end of its input, a deadline or a stop ends that connection's agent
// only, and the agents and their launcher die with the console.
#include <signal.h>
// glibc 2.36 declares the pidfd calls without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/agent_wire.h"
#include "platform/file_system.h"
#include "platform/private_profile.h"
#include "platform/smb_agent_client.h"
#include "tests/support/agent_processes.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/tcp_relay.h"

namespace {
using namespace sambatest;
using agenttest::ChildrenOf;
using agenttest::Ends;
using agenttest::ParentOf;
namespace smb = plat::smb;

const std::string kSilent = LocalAddress(6);  // accepts and never answers

std::unique_ptr<smb::Agent> StartAgent(const std::string& server, DWORD& rc) {
  smb::SharePath share;
  share.server = server;
  share.share = kShare;
  return smb::Agent::Start(share, smb::Credentials{"", kUser, kPassword}, rc);
}

// The share root's status through agent: its Windows code, or -1 when the agent failed.
long long StatShare(smb::Agent& agent, const std::string& server) {
  smb::wire::Writer w;
  w.U8(static_cast<std::uint8_t>(smb::wire::Op::Stat)).Str(Unc(server)).U8(1);
  std::string reply;
  if (!agent.Call(w.Frame(), reply)) return -1;
  return smb::wire::Reader(reply).U32();
}

TEST(AgentLauncher, EveryConnectionIsAChildOfItsOwnThatEndsAtTheEndOfItsInput) {
  DWORD rc = ERROR_SUCCESS;
  auto first = StartAgent(kServer1, rc);
  ASSERT_TRUE(first) << rc;
  auto second = StartAgent(kServer1, rc);
  ASSERT_TRUE(second) << rc;
  const pid_t launcher = smb::AgentLauncherPid();
  EXPECT_EQ(ParentOf(launcher), getpid());
  EXPECT_NE(first->pid(), second->pid());
  EXPECT_EQ(ChildrenOf(launcher), (std::set<pid_t>{first->pid(), second->pid()}));
  EXPECT_EQ(StatShare(*first, kServer1), ERROR_SUCCESS);

  const int pidfd = pidfd_open(first->pid(), 0);
  ASSERT_GE(pidfd, 0);
  const smb::AgentCounts before = smb::CountAgents();
  first.reset();
  const smb::AgentCounts after = smb::CountAgents();
  EXPECT_TRUE(Ends(pidfd, 0));
  EXPECT_EQ(after.ended - before.ended, 1);
  EXPECT_EQ(after.killed, before.killed);
  ::close(pidfd);
  // The other connection carries on.
  EXPECT_EQ(StatShare(*second, kServer1), ERROR_SUCCESS);
}

TEST(AgentLauncher, ADeadlineOrAStopEndsOnlyThatConnectionsAgent) {
  testrelay::TcpRelay silent(kSilent, "");
  if (!silent.ok()) GTEST_SKIP() << "cannot listen on " << kSilent << ":445 (needs root)";
  ASSERT_TRUE(plat::WritePrivateProfileString("Network", "ConnectTimeout", "2", "vidiv.ini"));
  // The timeout goes with the test: the process's later tests keep the default.
  struct TimeoutEnd {
    ~TimeoutEnd() { plat::WritePrivateProfileString("Network", "ConnectTimeout", nullptr, "vidiv.ini"); }
  } timeoutEnd;
  DWORD rc = ERROR_SUCCESS;
  auto kept = StartAgent(kServer1, rc);
  ASSERT_TRUE(kept) << rc;
  const pid_t launcher = smb::AgentLauncherPid();
  const smb::AgentCounts before = smb::CountAgents();

  // The logon on the silent server passes its deadline.
  EXPECT_FALSE(StartAgent(kSilent, rc));
  EXPECT_EQ(rc, ERROR_TIMEOUT);

  // A stop during the next one ends it at once.
  std::atomic<int> stop{0};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = 1;
  });
  const auto stopped = std::chrono::steady_clock::now();
  {
    plat::fs::InterruptScope scope(&stop);
    EXPECT_FALSE(StartAgent(kSilent, rc));
  }
  stopper.join();
  EXPECT_EQ(rc, ERROR_CANCELLED);
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
  EXPECT_EQ(silent.Connections(), 2);

  EXPECT_EQ(smb::CountAgents().killed - before.killed, 2);
  EXPECT_TRUE(smb::AgentPidsOf(kSilent).empty());
  // The launcher and the other connection's agent are untouched, and nothing else is left.
  EXPECT_EQ(smb::AgentLauncherPid(), launcher);
  EXPECT_EQ(ChildrenOf(launcher), std::set<pid_t>{kept->pid()});
  EXPECT_EQ(StatShare(*kept, kServer1), ERROR_SUCCESS);
}

TEST(AgentLauncher, AgentsDieWithTheConsole) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t console = ::fork();
  ASSERT_GE(console, 0);
  if (console == 0) {
    // A console of its own (the fork starts a launcher of its own) with one agent.
    ::close(pipeFds[0]);
    DWORD rc = ERROR_SUCCESS;
    auto agent = StartAgent(kServer1, rc);
    const pid_t pids[2] = {agent ? agent->pid() : -1, smb::AgentLauncherPid()};
    if (::write(pipeFds[1], pids, sizeof pids) != sizeof pids) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(pipeFds[1]);
  pid_t pids[2] = {-1, -1};
  const bool read = ::read(pipeFds[0], pids, sizeof pids) == sizeof pids;
  ::close(pipeFds[0]);
  const int agent = read && pids[0] > 0 ? pidfd_open(pids[0], 0) : -1;
  const int launcher = read && pids[1] > 0 ? pidfd_open(pids[1], 0) : -1;
  ::kill(console, SIGKILL);
  int status;
  ::waitpid(console, &status, 0);
  ASSERT_GE(agent, 0);
  ASSERT_GE(launcher, 0);
  EXPECT_TRUE(Ends(agent, 10000));
  EXPECT_TRUE(Ends(launcher, 10000));
  ::close(agent);
  ::close(launcher);
}

}  // namespace
