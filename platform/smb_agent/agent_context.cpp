// The agent's client context. There is one server and one thread: no locks, and the
// credentials are handed to libsmbclient only for the server they belong to.
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/smb_agent/smb_direct.h"

namespace plat::agent {
namespace {

struct State {
  SMBCCTX* ctx = nullptr;
  smbc_check_server_fn checkServer = nullptr;  // the client's own: an echo
  int timeoutMs = 0;
  // When each connection of the client was last checked or made, and whether a call found a
  // connection lost since.
  std::map<SMBCSRV*, std::chrono::steady_clock::time_point> checked;
  bool lostSince = false;
  std::string serverKey;
  smb::Credentials credentials;
  bool connected = false;
  std::chrono::steady_clock::duration quickest{-1};  // the quickest answer so far
};

State& TheState() {
  static State s;
  return s;
}

void CopyOut(char* dst, int len, const std::string& value) {
  if (!dst || len <= 0) return;
  const std::size_t n = std::min(value.size(), static_cast<std::size_t>(len - 1));
  std::memcpy(dst, value.data(), n);
  dst[n] = '\0';
}

void AuthCallback(SMBCCTX*, const char* server, const char*, char* workgroup, int workgroupLen, char* user,
                  int userLen, char* password, int passwordLen) {
  const State& s = TheState();
  smb::Credentials creds;  // anonymous for any other server
  if (smb::ServerKey(server ? server : "") == s.serverKey) creds = s.credentials;
  if (!creds.workgroup.empty()) CopyOut(workgroup, workgroupLen, creds.workgroup);
  CopyOut(user, userLen, creds.user);
  CopyOut(password, passwordLen, creds.password);
}

// The client checks a connection it keeps before each use, with an echo unless one answered
// within its timeout: on a connection just made (the logon answered) or used within that time,
// and with no call that found a connection lost since, the echo tells nothing.
int CheckServerOnlyWhenIdle(SMBCCTX* ctx, SMBCSRV* server) {
  State& s = TheState();
  const auto now = std::chrono::steady_clock::now();
  auto [it, first] = s.checked.try_emplace(server, now);
  if (!s.lostSince && (first || now - it->second < std::chrono::milliseconds(s.timeoutMs))) {
    it->second = now;
    return 0;
  }
  s.lostSince = false;
  const int broken = s.checkServer(ctx, server);
  if (broken == 0) it->second = now;
  else s.checked.erase(it);
  return broken;
}

bool IsUnreachable(int err) {
  switch (err) {
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case ENOTCONN:
      return true;
    default:
      return false;
  }
}

// A server that cannot be reached: one that did not answer in time, or none there.
DWORD UnreachableCode(int err) { return err == ETIMEDOUT ? ERROR_TIMEOUT : ERROR_BAD_NETPATH; }

bool IsConnectionLost(int err) {
  switch (err) {
    case EIO:
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ENETRESET:
    case ENETDOWN:
      return true;
    default:
      return IsUnreachable(err);
  }
}

// Converters held open while the process lives, so that their modules stay loaded for the
// client's own descriptors; closed as the process ends.
class HeldConverters {
 public:
  void Open(const char* to, const char* from) {
    const iconv_t cd = iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) held_.push_back(cd);
  }
  ~HeldConverters() {
    for (iconv_t cd : held_) iconv_close(cd);
  }

 private:
  std::vector<iconv_t> held_;
};

// Loads now, in the launcher, what each connection would otherwise load on its first use (and
// every forked agent again): the code page 932 converters, the character set modules the client
// converts names with, the client's security modules, and the name service set-up (the client
// looks up this user's name for each logon).
void LoadModulesOnce() {
  getpwuid(getuid());
  cp932::ToUtf8("a");
  cp932::FromUtf8("a");
  static HeldConverters held;
  held.Open("UTF-16LE", "UTF-8");
  held.Open("CP850", "UTF-8");
  using Init = std::uint32_t (*)();
  if (auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "gensec_init"))) init();
}

}  // namespace

bool PrepareClient() {
  State& s = TheState();
  SMBCCTX* ctx = smbc_new_context();
  if (!ctx) return false;
  smbc_setDebug(ctx, 0);
  // The client's own messages (it writes some at any level) to standard error: standard output
  // is the console's connection.
  smbc_setOptionDebugToStderr(ctx, 1);
  smbc_setOptionUseKerberos(ctx, 0);
  smbc_setOptionFallbackAfterKerberos(ctx, 1);
  smbc_setOptionUseCCache(ctx, 0);
  // A refused account must fail, not quietly become an anonymous logon.
  smbc_setOptionNoAutoAnonymousLogin(ctx, 1);
  smbc_setFunctionAuthDataWithContext(ctx, AuthCallback);
  s.checkServer = smbc_getFunctionCheckServer(ctx);
  smbc_setFunctionCheckServer(ctx, CheckServerOnlyWhenIdle);
  if (!smbc_init_context(ctx)) {
    smbc_free_context(ctx, 0);
    return false;
  }
  s.ctx = ctx;
  LoadModulesOnce();
  return true;
}

void BeginConnection(const std::string& serverUtf8, const smb::Credentials& credentials, int timeoutMs) {
  State& s = TheState();
  s.serverKey = smb::ServerKey(serverUtf8);
  s.credentials = credentials;
  s.timeoutMs = timeoutMs;
  if (s.ctx) smbc_setTimeout(s.ctx, timeoutMs);
}

SMBCCTX* Context() { return TheState().ctx; }

void MarkConnected() { TheState().connected = true; }

void NoteAnswer(std::chrono::steady_clock::duration took) {
  State& s = TheState();
  if (s.quickest < std::chrono::steady_clock::duration::zero() || took < s.quickest) s.quickest = took;
}

bool ServerIsFar() { return TheState().quickest >= kFarAnswer; }

DWORD ErrorFromSmbErrno(int err) {
  if (IsConnectionLost(err)) TheState().lostSince = true;
  if (TheState().connected && IsConnectionLost(err)) return ERROR_NETNAME_DELETED;
  if (IsUnreachable(err)) return UnreachableCode(err);
  // On a share a broken transfer is a network error; everything else maps as for local files.
  switch (err) {
    case EIO:
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE: return ERROR_UNEXP_NET_ERR;
    default: return ErrorFromErrno(err);
  }
}

namespace {

// The URL of share's root ("smb://server/share/"); false with the last error set.
bool ShareRootUrl(const std::string& share, std::string& url) {
  smb::SharePath path;
  if (!smb::ParseSharePath(share, path)) return false;
  path.parts.clear();
  return smb::BuildUrl(path, url);
}

}  // namespace

// Opens the share's root: the libsmbclient call that logs on and connects the share (the tree
// connect proves both), then one request that the root, a folder, refuses. errno of the failure
// otherwise.
bool ConnectRoot(SMBCCTX* ctx, const std::string& url, int& err) {
  errno = 0;
  const auto asked = std::chrono::steady_clock::now();
  SMBCFILE* root = smbc_getFunctionOpen(ctx)(ctx, url.c_str(), O_RDONLY, 0);
  err = errno;
  if (root) smbc_getFunctionClose(ctx)(ctx, root);
  if (!root && err != EISDIR) return false;
  MarkConnected();
  NoteAnswer(std::chrono::steady_clock::now() - asked);
  return true;
}

DWORD LogOnOnly(const std::string& share) {
  std::string url;
  if (!ShareRootUrl(share, url)) return GetLastError();
  SMBCCTX* ctx = Context();
  if (!ctx) return ERROR_NOT_ENOUGH_MEMORY;
  int err = 0;
  if (ConnectRoot(ctx, url, err)) return ERROR_SUCCESS;
  if (IsUnreachable(err)) return UnreachableCode(err);
  if (err == EACCES || err == EPERM) return ERROR_ACCESS_DENIED;
  if (err == ENOENT || err == ENODEV || err == ENXIO || err == EINVAL) return ERROR_BAD_NET_NAME;
  return ErrorFromSmbErrno(err);
}

DWORD CheckShare(const std::string& share, bool keepVolume) {
  SMBCCTX* ctx = Context();
  if (!ctx) return ERROR_NOT_ENOUGH_MEMORY;
  std::string url;
  if (!ShareRootUrl(share, url)) return GetLastError();
  const std::string serverUrl = url.substr(0, url.find('/', 6) + 1);

  int err = 0;
  if (ConnectRoot(ctx, url, err)) {
    if (keepVolume) fs::detail::QueryShareVolume(url);
    return ERROR_SUCCESS;
  }
  if (IsUnreachable(err)) return UnreachableCode(err);
  // Listing the server's shares tells a refused logon from a share that is missing or closed.
  errno = 0;
  SMBCFILE* list = smbc_getFunctionOpendir(ctx)(ctx, serverUrl.c_str());
  const int probe = errno;
  if (list) smbc_getFunctionClosedir(ctx)(ctx, list);
  if (!list && IsUnreachable(probe)) return UnreachableCode(probe);
  if (!list && (probe == EINVAL || probe == ENOENT)) return ERROR_BAD_NETPATH;
  if (err == EACCES || err == EPERM) {
    if (!list && (probe == EACCES || probe == EPERM)) return ERROR_LOGON_FAILURE;
    return ERROR_ACCESS_DENIED;
  }
  if (err == ENOENT || err == ENODEV || err == ENXIO || err == EINVAL) return ERROR_BAD_NET_NAME;
  return ErrorFromSmbErrno(err);
}

}  // namespace plat::agent
