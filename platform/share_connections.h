#pragma once
// Share connections in place of WNetAddConnection2A / WNetCancelConnection2A: each thread's
// table of deviceless connections keyed by server (a thread is a logon session of its own, so
// rows on other threads never lend or take credentials). The file functions on
// "\\server\share\..." paths log on with the credentials of the thread's connection to that
// server (anonymously when none).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace plat::smb {
class RunAgents;
class RunAgentsScope;
}  // namespace plat::smb

namespace plat::shares {

// Connects to share ("\\server\share", CP932). A password or account that is not given
// (nullopt, the Windows null) differs from an empty one: with both not given the thread's
// existing connection to the server lends its credentials, else the logon is anonymous; a given account
// without a password logs on with an empty password.
// The credentials are checked against the server by connecting to the share: a refused logon
// gives ERROR_LOGON_FAILURE (1326), a missing share ERROR_BAD_NET_NAME (67), a server that cannot
// be reached ERROR_BAD_NETPATH (53), an account without access to the share ERROR_ACCESS_DENIED.
// A server this thread already has a connection to with other credentials gives
// ERROR_SESSION_CREDENTIAL_CONFLICT (1219). Returns ERROR_SUCCESS or the code, which is also
// made the thread's last error. Each success is one use that CancelConnection ends.
DWORD AddConnection(const std::string& share, const std::optional<std::string>& password,
                    const std::optional<std::string>& account);

// Ends one use of a connection to share; the server's credentials go with its last use.
// NERR_UseNotFound (2250) when there is no such connection.
DWORD CancelConnection(const std::string& share);

// What one row of a run connects to: the share and the credentials it gives (as AddConnection).
struct RowConnection {
  std::string share;
  std::optional<std::string> password, account;
};
// A run of rows on `threads` threads, the rows in the order they are to run: while the threads
// that work on it hold a RunThread, a connection whose last use ends is kept for a row still to
// come on the same share with the same credentials, which then needs no logon: as a redirector
// keeps a session past its last use. The share is checked again for that row. RowStarted: the
// rows up to index have started. The run ends with its last reference.
using Run = std::shared_ptr<smb::RunAgents>;
Run BeginRun(const std::vector<RowConnection>& rows, int threads);
void RowStarted(const Run& run, std::size_t index);
// Begins, while this thread's current row works, the logon and share check of the row it takes
// next, with that row's own credentials: that row's AddConnection then finds its connection
// ready. One per thread (a later one ends the one before); ended with the thread's RunThread.
void BeginAhead(const RowConnection& row);
// This thread works on run's rows while it lives; what it kept ends with it.
class RunThread {
 public:
  explicit RunThread(Run run);
  ~RunThread();
  RunThread(const RunThread&) = delete;
  RunThread& operator=(const RunThread&) = delete;

 private:
  std::unique_ptr<smb::RunAgentsScope> scope_;
};

// True while share has a connection.
bool IsConnected(const std::string& share);

// A use of the connection of path's share for the span of one write (a log saved to a share
// folder after the jobs have disconnected): made with the credentials given, or with those of
// this thread's connection to the server, else anonymously; ended with the object. Nothing for a
// local path.
class ConnectionForWrite {
 public:
  ConnectionForWrite(const std::string& path, const std::optional<std::string>& password,
                     const std::optional<std::string>& account);
  ~ConnectionForWrite();
  ConnectionForWrite(const ConnectionForWrite&) = delete;
  ConnectionForWrite& operator=(const ConnectionForWrite&) = delete;

 private:
  std::string share_;  // "\\server\share" while a use is held
};
// "\\server\share" of a share path; empty for a local path.
std::string ShareOf(const std::string& path);

}  // namespace plat::shares
