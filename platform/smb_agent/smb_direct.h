#pragma once
// libsmbclient inside a share agent: the process's one client context, logged on to one server
// with the credentials the console sent, and the share backend that runs on it.
#include <libsmbclient.h>
#include <sys/statvfs.h>

#include <chrono>
#include <string>

#include "platform/fs_backend.h"
#include "platform/share_path.h"

namespace plat::agent {

// Makes the context before any connection (the launcher, once): configuration, modules and
// options. False when libsmbclient cannot start.
bool PrepareClient();
// The connection's server and credentials; timeoutMs bounds each of libsmbclient's waits.
void BeginConnection(const std::string& serverUtf8, const smb::Credentials& credentials, int timeoutMs);
SMBCCTX* Context();
// A call reached the server: from now on a lost connection reads as a dropped network name.
void MarkConnected();
// A call was answered after took: the quickest so far tells how far the server is.
void NoteAnswer(std::chrono::steady_clock::duration took);
// A server whose quickest answer took this long or more is far: its copies move their bytes in
// large requests, kept in flight together. One that answers sooner is on this machine or the
// next: there requests of 1 MiB move bytes faster (the client handles large answers slowly).
constexpr std::chrono::milliseconds kFarAnswer{8};
bool ServerIsFar();
// Logs on to share ("\\server\share") and checks it: ERROR_SUCCESS, ERROR_LOGON_FAILURE,
// ERROR_BAD_NET_NAME, ERROR_BAD_NETPATH, ERROR_ACCESS_DENIED or another code. keepVolume: the
// share's volume is queried too and kept for the job's first volume and free-space queries.
DWORD CheckShare(const std::string& share, bool keepVolume);
// Logs on to share for a further agent of it (another agent checked it with the same
// credentials): opens the share's root and nothing more.
DWORD LogOnOnly(const std::string& share);
// Windows code for an errno left by libsmbclient.
DWORD ErrorFromSmbErrno(int err);

}  // namespace plat::agent

namespace plat::fs::detail {
Backend& DirectSmbBackend();
// Queries the volume of the share at shareUrl: its next volume and free-space queries take the
// answer instead of asking the server again, whenever they come.
void QueryShareVolume(const std::string& shareUrl);
}
