// The agents' bound beyond each thread's first agent, and the agents kept between the rows of a
// run, on fake agents: no server, no process.
#include "platform/agent_budget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using plat::smb::ExtraBudget;

struct FakeCredentials {
  std::string user, password;
  bool operator==(const FakeCredentials& o) const { return user == o.user && password == o.password; }
};

// An agent that tells when its input ended (it would log off).
struct FakeAgent {
  std::string name, share;
  FakeCredentials creds;
  std::vector<std::string>* ended;
  const std::string& shareKey() const { return share; }
  const FakeCredentials& credentials() const { return creds; }
  void EndInput() { ended->push_back(name); }
};

using Kept = plat::smb::KeptAgents<FakeAgent>;

// The budget: a server that answers at once shares the whole with the first agents alive, a
// distant one may take it all; each job's fair share is the limit over the jobs, rounded up; the
// tokens out are over the limit once more jobs have started.
TEST(AgentBudget, TheLimitAndTheFairShareFollowTheJobsRunning) {
  int firstAgents = 1;
  ExtraBudget budget(16, [&] { return firstAgents; });
  const struct {
    int jobs;
    int nearShare, distantShare;
  } cases[] = {{1, 15, 16}, {2, 7, 8}, {3, 5, 6}, {8, 1, 2}, {16, 0, 1}, {20, 0, 1}};
  for (const auto& c : cases) {
    firstAgents = c.jobs;
    EXPECT_EQ(budget.FairShare(false), c.nearShare) << c.jobs << " jobs";
    EXPECT_EQ(budget.FairShare(true), c.distantShare) << c.jobs << " jobs";
  }

  firstAgents = 10;
  int near = 0;
  while (budget.TryTake(false)) ++near;
  EXPECT_EQ(near, 6);
  EXPECT_FALSE(budget.Over(false));
  // A distant server's rows may take what is left of the whole.
  int distant = 0;
  while (budget.TryTake(true)) ++distant;
  EXPECT_EQ(distant, 10);
  EXPECT_EQ(budget.Used(), 16);
  EXPECT_TRUE(budget.Over(false));
  EXPECT_FALSE(budget.Over(true));
  firstAgents = 12;  // more jobs started: tokens out are over the near limit
  budget.Give();
  EXPECT_EQ(budget.Used(), 15);
  EXPECT_TRUE(budget.Over(false));
}

// A kept agent goes only to its own share with the same credentials (the most recently kept
// first), never outside a run; the last run's end logs every kept agent off.
TEST(AgentBudget, AKeptAgentGoesOnlyToItsShareWithItsCredentials) {
  std::vector<std::string> ended;
  ExtraBudget budget(8, [] { return 1; });
  Kept kept(budget);
  auto agent = [&](std::string name, std::string share, std::string user, std::string password = "pw") {
    return std::make_unique<FakeAgent>(FakeAgent{std::move(name), std::move(share), {std::move(user), std::move(password)}, &ended});
  };

  auto outside = agent("outside", "s\\a", "u");
  EXPECT_FALSE(kept.Keep(outside));
  EXPECT_NE(outside, nullptr);

  kept.BeginRun();
  kept.BeginRun();  // a second run beside it
  std::vector<std::unique_ptr<FakeAgent>> agents;
  agents.push_back(agent("a1", "s\\a", "u"));
  agents.push_back(agent("a2", "s\\a", "u"));
  agents.push_back(agent("b", "s\\b", "u"));
  agents.push_back(agent("other-user", "s\\c", "v"));
  agents.push_back(agent("other-password", "s\\d", "u", "x"));
  for (auto& a : agents) ASSERT_TRUE(kept.Keep(a));
  EXPECT_EQ(kept.Count(), 5);
  EXPECT_EQ(kept.Take("s\\c", FakeCredentials{"u", "pw"}), nullptr);
  EXPECT_EQ(kept.Take("s\\d", FakeCredentials{"u", "pw"}), nullptr);
  EXPECT_EQ(kept.Take("s\\x", FakeCredentials{"u", "pw"}), nullptr);
  const auto second = kept.Take("s\\a", FakeCredentials{"u", "pw"});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->name, "a2");
  const auto other = kept.Take("s\\c", FakeCredentials{"v", "pw"});
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->name, "other-user");
  EXPECT_EQ(kept.Count(), 3);
  EXPECT_TRUE(ended.empty());

  kept.EndRun();
  EXPECT_TRUE(ended.empty()) << "another run still goes on";
  kept.EndRun();
  EXPECT_EQ(ended, (std::vector<std::string>{"a1", "b", "other-password"}));
  EXPECT_EQ(kept.Count(), 0);
}

// Kept agents and the budget's tokens together stay within the whole: keeping into a full
// budget ends the longest kept, and a token taken for a further agent ends as many as it must.
TEST(AgentBudget, KeptAgentsAndTokensStayWithinTheWhole) {
  std::vector<std::string> ended;
  ExtraBudget budget(4, [] { return 0; });
  Kept kept(budget);
  kept.BeginRun();
  for (int i = 0; i < 4; ++i) {
    auto a = std::make_unique<FakeAgent>(FakeAgent{"k" + std::to_string(i), "s\\a", {"u", "pw"}, &ended});
    ASSERT_TRUE(kept.Keep(a));
  }
  EXPECT_TRUE(ended.empty());
  auto fifth = std::make_unique<FakeAgent>(FakeAgent{"k4", "s\\a", {"u", "pw"}, &ended});
  ASSERT_TRUE(kept.Keep(fifth));
  EXPECT_EQ(ended, (std::vector<std::string>{"k0"}));
  EXPECT_EQ(kept.Count(), 4);

  ASSERT_TRUE(kept.TakeToken(false));
  ASSERT_TRUE(kept.TakeToken(false));
  EXPECT_EQ(ended, (std::vector<std::string>{"k0", "k1", "k2"}));
  EXPECT_EQ(budget.Used() + kept.Count(), 4);
  ASSERT_TRUE(kept.TakeToken(false));
  ASSERT_TRUE(kept.TakeToken(false));
  EXPECT_EQ(kept.Count(), 0);
  EXPECT_FALSE(kept.TakeToken(false));
  auto refused = std::make_unique<FakeAgent>(FakeAgent{"k5", "s\\a", {"u", "pw"}, &ended});
  EXPECT_FALSE(kept.Keep(refused)) << "a full budget keeps nothing more";
  kept.EndRun();
}

}  // namespace
