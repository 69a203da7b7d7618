// The Samba harness runs as root and keeps its state under a folder that by default sits in the
// shared /tmp: it must refuse a folder that another user made.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/task_scheduler_cron.h"
#include "tests/support/test_env.h"

namespace {
TEST(SambaHarness, RefusesAStateFolderOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "the harness acts as root";
  const std::string dir = testenv::MakeTempDir("samba-base");
  const std::string base = dir + "/base";
  const std::string victim = dir + "/victim";
  testenv::WriteFileBytes(victim, "kept");
  ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((base + "/users").c_str(), 0777), 0);
  ASSERT_EQ(symlink(victim.c_str(), (base + "/lock").c_str()), 0);
  ASSERT_EQ(lchown(base.c_str(), 65534, 65534), 0);

  const std::string script = std::string(VARNEL_SOURCE_DIR) + "/tests/support/samba-test-servers.sh";
  std::string out, err;
  int code = -1;
  ASSERT_TRUE(plat::RunProgramCapture({"env", "VARNEL_SAMBA_DIR=" + base, script, "stop"}, "", &out, &err, &code));
  EXPECT_NE(code, 0);
  EXPECT_NE(err.find("not a folder of root's own"), std::string::npos) << err;
  EXPECT_EQ(testenv::ReadFileBytes(victim), "kept");
}
}  // namespace
