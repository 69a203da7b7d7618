// Share connections against the test Samba servers. These tests use the second server, which
// no other test of the process connects to, and end every connection they make.
#include "platform/share_connections.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/last_error.h"
#include "tests/support/samba_fixture.h"

namespace {
namespace shares = plat::shares;
namespace fs = plat::fs;
using namespace sambatest;
using std::nullopt;
using std::string;

const string kData = Unc(kServer2);
const string kSecond = Unc(kServer2, kSecondShare);

TEST(ShareConnections, RightPasswordConnectsAndFilesFollowTheConnection) {
  ASSERT_FALSE(shares::IsConnected(kData));
  ASSERT_EQ(shares::AddConnection(kData, string(kPassword), string(kUser)), ERROR_SUCCESS);
  EXPECT_EQ(plat::GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(shares::IsConnected(kData));
  EXPECT_TRUE(fs::GetFileAttributes(kData + "\\") & fs::FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(shares::CancelConnection(kData), ERROR_SUCCESS);
  EXPECT_FALSE(shares::IsConnected(kData));
  // Without a connection the share is reached anonymously, which it refuses.
  EXPECT_EQ(fs::GetFileAttributes(kData + "\\"), fs::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(plat::GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(shares::CancelConnection(kData), NERR_UseNotFound);
  EXPECT_EQ(plat::GetLastError(), NERR_UseNotFound);
}

TEST(ShareConnections, FailuresTellTheirCause) {
  struct Case {
    string share;
    std::optional<string> password, account;
    DWORD expected;
  } cases[] = {
      {kData, string("wrong"), string(kUser), ERROR_LOGON_FAILURE},
      {kData, string(kPassword), string("nosuchuser"), ERROR_LOGON_FAILURE},
      {kData, nullopt, string(kUser), ERROR_LOGON_FAILURE},  // no password is an empty one
      {kData, nullopt, nullopt, ERROR_ACCESS_DENIED},        // anonymous, refused by the share
      {Unc(kServer2, "nosuchshare"), string(kPassword), string(kUser), ERROR_BAD_NET_NAME},
      {Unc(kUnreachable), string(kPassword), string(kUser), ERROR_BAD_NETPATH},
      {"\\\\" + string(kServer2), string(kPassword), string(kUser), ERROR_BAD_NET_NAME},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shares::AddConnection(c.share, c.password, c.account), c.expected) << c.share;
    EXPECT_EQ(plat::GetLastError(), c.expected);
    EXPECT_FALSE(shares::IsConnected(c.share));
  }
}

TEST(ShareConnections, OtherCredentialsForAConnectedServerConflict) {
  ASSERT_EQ(shares::AddConnection(kData, string(kPassword), string(kUser)), ERROR_SUCCESS);
  // The same server under another account or password, whichever share.
  EXPECT_EQ(shares::AddConnection(kSecond, string(kPassword), string("other")), ERROR_SESSION_CREDENTIAL_CONFLICT);
  EXPECT_EQ(shares::AddConnection(kData, string("wrong"), string(kUser)), ERROR_SESSION_CREDENTIAL_CONFLICT);
  // An empty password differs from the connection's; a null one lends it.
  EXPECT_EQ(shares::AddConnection(kSecond, string(""), string(kUser)), ERROR_SESSION_CREDENTIAL_CONFLICT);
  EXPECT_EQ(shares::AddConnection(kSecond, nullopt, string(kUser)), ERROR_SUCCESS);
  // The retry with null credentials uses the existing connection's.
  EXPECT_EQ(shares::AddConnection(kData, nullopt, nullopt), ERROR_SUCCESS);
  EXPECT_EQ(shares::AddConnection(Unc(kServer2, "nosuchshare"), nullopt, nullopt), ERROR_BAD_NET_NAME);
  // Three uses: the server keeps its connection until the last one ends.
  EXPECT_EQ(shares::CancelConnection(kData), ERROR_SUCCESS);
  EXPECT_TRUE(shares::IsConnected(kData));
  EXPECT_EQ(shares::CancelConnection(kData), ERROR_SUCCESS);
  EXPECT_FALSE(shares::IsConnected(kData));
  EXPECT_TRUE(fs::GetFileAttributes(kSecond + "\\") & fs::FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(shares::CancelConnection(kSecond), ERROR_SUCCESS);
  EXPECT_EQ(shares::CancelConnection(kSecond), NERR_UseNotFound);
  // With the server free again, another account is no conflict but a refused logon.
  EXPECT_EQ(shares::AddConnection(kData, string("wrong"), string(kUser)), ERROR_LOGON_FAILURE);
}

TEST(ShareConnections, ServerNamesIgnoreCaseAndSlashesWork) {
  ASSERT_EQ(shares::AddConnection("//" + string(kServer2) + "/DATA", string(kPassword), string(kUser)), ERROR_SUCCESS);
  EXPECT_TRUE(shares::IsConnected(kData));
  EXPECT_EQ(shares::CancelConnection(kData), ERROR_SUCCESS);
}

}  // namespace
