// A receive keeps the server file's DOS attributes: read-only and hidden, set on the server by
// another client (smbclient), are the local copy's as the local file system reports them.
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/share_connections.h"
#include "tests/support/run_program.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/server_item.h"

namespace {
namespace fs = plat::fs;
using namespace sambatest;

constexpr DWORD kKept = fs::FILE_ATTRIBUTE_READONLY | fs::FILE_ATTRIBUTE_HIDDEN;

// smbclient's setmode on the test share: "+rh", "-rh"...; its exit code.
int SetMode(const std::string& folder, const std::string& path, const std::string& mode) {
  const std::string auth = folder + "/smbclient.auth";
  testenv::WriteFileBytes(auth, std::string("username = ") + kUser + "\npassword = " + kPassword + "\n");
  return testenv::RunProgram({"smbclient", "-s", "/dev/null", "-A", auth, "//" + std::string(kServer1) + "/" + kShare,
                              "-c", "setmode \"" + path + "\" " + mode});
}

TEST(ReceiveAttributesSmbTest, ReadOnlyAndHiddenAreKept) {
  const struct {
    const char* file;
    const char* mode;  // smbclient's
    DWORD attributes;  // of the two kept
  } cases[] = {
      {"plain.txt", "-rh", 0},
      {"readonly.txt", "+r", fs::FILE_ATTRIBUTE_READONLY},
      {"hidden.txt", "+h", fs::FILE_ATTRIBUTE_HIDDEN},
      {"both.txt", "+rh", fs::FILE_ATTRIBUTE_READONLY | fs::FILE_ATTRIBUTE_HIDDEN},
  };
  const std::string name = "attrs" + std::to_string(getpid());
  const std::string backing = BackingDir(kServer1) + "/" + name;
  const std::string local = testenv::MakeTempDir("attrs");
  std::filesystem::create_directories(backing);
  for (const auto& c : cases) testenv::WriteFileBytes(backing + "/" + c.file, c.file);
  // The account's files, whose attributes it may set.
  if (const passwd* account = getpwnam(kUser)) {
    ASSERT_EQ(chown(backing.c_str(), account->pw_uid, account->pw_gid), 0);
    for (const auto& c : cases)
      ASSERT_EQ(chown((backing + "/" + c.file).c_str(), account->pw_uid, account->pw_gid), 0) << c.file;
  }
  for (const auto& c : cases) ASSERT_EQ(SetMode(local, name + "/" + c.file, c.mode), 0) << c.file;

  CConfigDest profile{CProfileContext::None()};
  jobtest::InitProfile(profile, 0);
  jobtest::AddEntry(profile, "\\" + name, local + "/in");
  jobtest::Recorder view;
  CServerItem row;
  jobtest::SetUpRow(row, "S1", Unc(kServer1), kUser, kPassword, view, 0);
  EXPECT_EQ(row.Run(&profile), 1);
  EXPECT_EQ(row.GetOutcome().copied, 4);

  ASSERT_EQ(plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser)), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // What the server tells of its file, and what the local copy has.
    const DWORD onServer = fs::GetFileAttributes(Unc(kServer1) + "\\" + name + "\\" + c.file);
    ASSERT_NE(onServer, fs::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(onServer & kKept, c.attributes);
    const DWORD received = fs::GetFileAttributes(local + "/in/S1/" + name + "/" + c.file);
    ASSERT_NE(received, fs::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(received & kKept, c.attributes);
    EXPECT_EQ(testenv::ReadFileBytes(local + "/in/S1/" + name + "/" + c.file), c.file);
  }
  plat::shares::CancelConnection(Unc(kServer1));
  std::filesystem::remove_all(backing);
  // A read-only copy is still removed by its owner.
  std::filesystem::remove_all(local);
}

}  // namespace
