#pragma once
// libsmbclient plumbing shared by the SMB file backend and the connection table: share paths
// turned into smb:// URLs, one shared client context, credentials through the auth callback
// only, errno turned into Windows codes.
//
// libsmbclient keeps process-wide state (its talloc stack frames, its configuration) that two
// threads must not use at once, and this build offers no way to make that state per thread. So
// every libsmbclient call is made while holding ClientMutex().
#include <libsmbclient.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace plat::smb {

// "\\server\share\a\b" (either separator), CP932. "." components are dropped.
struct SharePath {
  std::string server, share;
  std::vector<std::string> parts;
};
// False with the last error set for a path that is no share path or that holds a component
// that could leave the share (".."), a control character, or (in the server name) URL syntax.
bool ParseSharePath(const std::string& path, SharePath& out);
// smb://server/share/a/b with every component UTF-8 and percent-encoded; parts limits how many
// components of the path are used. False with the last error set when a name is not valid CP932.
bool BuildUrl(const SharePath& path, std::string& url, std::size_t parts = static_cast<std::size_t>(-1));
// Case-insensitive key of a server name (ASCII letters folded), as the connection table keys it.
std::string ServerKey(const std::string& server);

struct Credentials {
  std::string workgroup, user, password;  // UTF-8; an empty user means an anonymous logon
};

// The lock held around every libsmbclient call (recursive).
std::recursive_mutex& ClientMutex();
// The process's client context, logging on with the connection table's credentials; nullptr
// with the last error set when none can be made. Call with ClientMutex() held.
SMBCCTX* SharedContext();

// A context of its own that logs on to one server with fixed credentials (for checking them).
// Make, use and destroy it with ClientMutex() held.
class CheckContext {
 public:
  CheckContext(const std::string& serverUtf8, Credentials credentials);
  ~CheckContext();
  CheckContext(const CheckContext&) = delete;
  CheckContext& operator=(const CheckContext&) = delete;
  SMBCCTX* get() const { return ctx_; }

  struct Fixed {
    std::string serverKey;
    Credentials credentials;
  };

 private:
  Fixed fixed_;
  SMBCCTX* ctx_ = nullptr;
};

// Windows code for an errno left by libsmbclient.
DWORD ErrorFromSmbErrno(int err);
// True for errno values that mean the server could not be reached.
bool IsUnreachable(int err);

// Provided by the connection table (platform/share_connections.cpp).
bool CredentialsFor(const std::string& serverUtf8, Credentials& out);
std::uint64_t CredentialsEpoch();

}  // namespace plat::smb
