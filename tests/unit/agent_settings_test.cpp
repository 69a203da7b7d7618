// The share agents' [Network] settings: read from vidiv.ini when it has changed, not per request.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/private_profile.h"
#include "platform/settings_paths.h"
#include "platform/smb_agent_client.h"
#include "tests/support/test_env.h"

namespace {

TEST(AgentSettingsTest, ReadAgainOnlyWhenTheFileChanged) {
  const std::string path = plat::ResolveSettingsFile("vidiv.ini");
  ASSERT_TRUE(plat::WritePrivateProfileString("Network", "DataTimeout", "7", "vidiv.ini"));
  ASSERT_TRUE(plat::WritePrivateProfileString("Network", "ConnectionsPerServer", "3", "vidiv.ini"));
  EXPECT_EQ(plat::smb::CurrentAgentSettings().dataMs, 7000);
  EXPECT_EQ(plat::smb::CurrentAgentSettings().perServer, 3);

  // A save of the file is seen at once.
  ASSERT_TRUE(plat::WritePrivateProfileString("Network", "DataTimeout", "9", "vidiv.ini"));
  EXPECT_EQ(plat::smb::CurrentAgentSettings().dataMs, 9000);

  // Bytes changed under the same file, size and write time are not read again: the settings
  // are not parsed at every call.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string bytes = testenv::ReadFileBytes(path);
  const std::size_t at = bytes.find("DataTimeout=9");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 12] = '8';
  testenv::WriteFileBytes(path, bytes);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(plat::smb::CurrentAgentSettings().dataMs, 9000);

  // A removed file gives the defaults.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_EQ(plat::smb::CurrentAgentSettings().dataMs, plat::smb::AgentSettings{}.dataMs);
  EXPECT_EQ(plat::smb::CurrentAgentSettings().perServer, plat::smb::AgentSettings{}.perServer);
}

}  // namespace
