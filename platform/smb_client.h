#pragma once
// libsmbclient plumbing shared by the SMB file backend and the connection table: share paths
// turned into smb:// URLs, client contexts, credentials through the auth callback only, errno
// turned into Windows codes.
//
// libsmbclient keeps process-wide state: talloc stack frames, which its thread hooks make per
// thread, and its configuration, which stays process-wide. Every thread therefore has a client
// context of its own, and every call is made under the client lock: shared for calls on a
// connection the thread's context has already made, exclusive for anything that may read or
// change the configuration or log on (making, purging and freeing contexts, first calls to a
// share, reconnecting, connection checks). Without the thread hooks every call is exclusive.
#include <libsmbclient.h>

#include <cstdint>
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

// Installs libsmbclient's thread hooks (once, before its first use); false when this build of
// the library offers none, and every call is then made under the exclusive lock.
bool ThreadSupport();

// This thread's context for calls on one share, with the client lock held for the object's
// lifetime. connection is ConnectionKey() of the share.
class ClientUse {
 public:
  explicit ClientUse(std::string connection);
  ~ClientUse();
  ClientUse(const ClientUse&) = delete;
  ClientUse& operator=(const ClientUse&) = delete;
  // nullptr with the last error set when no context can be made.
  SMBCCTX* get() const { return ctx_; }
  // A call on the share succeeded: the connection stands and later calls share the lock.
  void Succeeded();
  // The context is about to log on again (its connection died): the lock becomes exclusive.
  void Reconnecting();

 private:
  std::string connection_;
  SMBCCTX* ctx_ = nullptr;
  bool exclusive_ = false;
  ClientUse* outer_ = nullptr;
};

// "SERVER\SHARE" as ClientUse keys a share's connection; part names what else the calls open
// on the server (setting DOS attributes opens an IPC$ connection beside the share's).
std::string ConnectionKey(const SharePath& path, const char* part = "");

// The shared client lock for calls on a file this thread's context holds open.
class FileUse {
 public:
  FileUse();
  ~FileUse();
  FileUse(const FileUse&) = delete;
  FileUse& operator=(const FileUse&) = delete;

 private:
  bool exclusive_;
};

// A context of its own that logs on to one server with fixed credentials (for checking them).
// Holds the client lock exclusively for its lifetime.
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
