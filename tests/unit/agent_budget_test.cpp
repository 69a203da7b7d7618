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

// A run's threads that have no row may go to further agents of distant servers: the agents
// together stay within the threads and the whole; a server that answers at once gets none of them.
TEST(AgentBudget, ThreadsWithoutARowGoToDistantServers) {
  int firstAgents = 8;
  ExtraBudget budget(16, [&] { return firstAgents; }, 16);  // a run of 16 threads, 8 of them with a row
  EXPECT_EQ(budget.FairShare(true), 3) << "24 further agents over 8 jobs";
  EXPECT_EQ(budget.FairShare(false), 1);
  int distant = 0;
  while (budget.TryTake(true)) ++distant;
  EXPECT_EQ(distant, 24);
  EXPECT_EQ(firstAgents + budget.Used(), 16 + 16) << "the bound: threads and twice the cores";
  firstAgents = 16;  // every thread has a row: the distant limit is the whole again
  EXPECT_TRUE(budget.Over(true));
  EXPECT_EQ(budget.FairShare(true), 1);
  firstAgents = 1;
  const ExtraBudget noRun(16, [&] { return firstAgents; });
  EXPECT_EQ(noRun.FairShare(true), 16) << "no run: the whole, as before";
}

// A kept agent goes only to its own share with the same credentials (the most recently kept
// first), and is kept only for a row still to come there with them; the run's end ends the kept
// agents.
TEST(AgentBudget, AnAgentIsKeptOnlyForARowStillToComeOnItsShareWithItsCredentials) {
  std::vector<std::string> ended;
  ExtraBudget budget(8, [] { return 1; });
  auto agent = [&](std::string name, std::string share, std::string user, std::string password = "pw") {
    return std::make_unique<FakeAgent>(FakeAgent{std::move(name), std::move(share), {std::move(user), std::move(password)}, &ended});
  };
  const FakeCredentials u{"u", "pw"}, v{"v", "pw"};

  {
    Kept noRun(budget);
    auto outside = agent("outside", "s\\a", "u");
    EXPECT_FALSE(noRun.Keep(outside)) << "no run";
    EXPECT_NE(outside, nullptr);
  }

  auto kept = std::make_unique<Kept>(
      budget, std::vector<Kept::Row>{{"s\\a", u}, {"s\\b", u}, {"s\\a", u}, {"s\\c", v}, {"s\\d", u}});
  kept->RowTaken(0);
  kept->RowTaken(1);  // rows 0 and 1 have started: a, b
  struct Case {
    const char* name;
    const char* share;
    FakeCredentials credentials;
    bool keptForALaterRow;
  } cases[] = {
      {"a1", "s\\a", u, true},
      {"a2", "s\\a", u, true},
      {"b: its row started, none to come", "s\\b", u, false},
      {"a other user", "s\\a", v, false},
      {"a other password", "s\\a", {"u", "x"}, false},
      {"c", "s\\c", v, true},
      {"d", "s\\d", u, true},
      {"x: no row at all", "s\\x", u, false},
  };
  for (const Case& c : cases) {
    auto a = agent(c.name, c.share, c.credentials.user, c.credentials.password);
    EXPECT_EQ(kept->Keep(a), c.keptForALaterRow) << c.name;
    EXPECT_EQ(a == nullptr, c.keptForALaterRow) << c.name;
  }
  EXPECT_EQ(kept->Count(), 4);
  EXPECT_EQ(kept->Take("s\\c", u), nullptr) << "c was kept for v";
  EXPECT_EQ(kept->Take("s\\a", v), nullptr);
  const auto second = kept->Take("s\\a", u);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->name, "a2");
  EXPECT_TRUE(ended.empty());

  // The last row of a has started: nothing more is kept for it, what is kept waits for that row.
  kept->RowTaken(2);
  auto late = agent("a3", "s\\a", "u");
  EXPECT_FALSE(kept->Keep(late));
  EXPECT_EQ(kept->Count(), 3);

  kept.reset();
  EXPECT_EQ(ended, (std::vector<std::string>{"a1", "c", "d"}));
}

// A row's further agents come from those a row before kept, each with a token of the budget (the
// kept ones and the tokens together stay within the whole), only while the budget has room; a kept
// agent that ended meanwhile is dropped, not handed out.
TEST(AgentBudget, KeptAgentsAreLentToTheNextRowAsItsFurtherAgents) {
  std::vector<std::string> ended;
  int firstAgents = 1;
  ExtraBudget budget(4, [&] { return firstAgents; });
  const FakeCredentials u{"u", "pw"};
  auto kept = std::make_unique<Kept>(budget, std::vector<Kept::Row>{{"s\\a", u}, {"s\\a", u}, {"s\\a", u}});
  kept->RowTaken(0);
  for (const char* name : {"k1", "k2", "dead", "k3"}) {
    auto a = std::make_unique<FakeAgent>(FakeAgent{name, "s\\a", u, &ended});
    ASSERT_TRUE(kept->Keep(a)) << name;
  }
  kept->RowTaken(1);
  auto standing = [](FakeAgent& a) { return a.name != "dead"; };
  EXPECT_EQ(kept->TakeFurther("s\\a", FakeCredentials{"u", "other"}, false, standing), nullptr);
  auto first = kept->Take("s\\a", u, standing);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "k3");
  EXPECT_EQ(budget.Used(), 0) << "the row's first agent needs no token";
  // The near limit is the whole less the first agents alive: 3 tokens.
  auto further1 = kept->TakeFurther("s\\a", u, false, standing);
  ASSERT_NE(further1, nullptr);
  EXPECT_EQ(further1->name, "k2") << "the dead one before it was passed over";
  EXPECT_EQ(ended, std::vector<std::string>{"dead"});
  auto further2 = kept->TakeFurther("s\\a", u, false, standing);
  ASSERT_NE(further2, nullptr);
  EXPECT_EQ(further2->name, "k1");
  EXPECT_EQ(budget.Used(), 2);
  EXPECT_EQ(kept->Count(), 0);

  // With the budget spent, a kept agent stays kept rather than going beyond it.
  auto k4 = std::make_unique<FakeAgent>(FakeAgent{"k4", "s\\a", u, &ended});
  ASSERT_TRUE(kept->Keep(k4));
  firstAgents = 2;  // near limit 2: spent
  EXPECT_EQ(kept->TakeFurther("s\\a", u, false, standing), nullptr);
  EXPECT_EQ(kept->Count(), 1);
  EXPECT_EQ(budget.Used(), 2);
  kept.reset();
  EXPECT_EQ(ended, (std::vector<std::string>{"dead", "k4"}));
}

// Kept agents and the budget's tokens together stay within the whole: keeping into a full
// budget ends the longest kept, and a token taken for a further agent ends as many as it must.
TEST(AgentBudget, KeptAgentsAndTokensStayWithinTheWhole) {
  std::vector<std::string> ended;
  ExtraBudget budget(4, [] { return 0; });
  Kept kept(budget, {{"s\\a", {"u", "pw"}}, {"s\\a", {"u", "pw"}}});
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
}

}  // namespace
