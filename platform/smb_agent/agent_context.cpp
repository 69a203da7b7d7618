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
#include <vector>

#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/smb_agent/smb_direct.h"

namespace plat::agent {
namespace {

struct State {
  SMBCCTX* ctx = nullptr;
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

DWORD LogOnOnly(const std::string& share) {
  std::string url;
  if (!ShareRootUrl(share, url)) return GetLastError();
  SMBCCTX* ctx = Context();
  if (!ctx) return ERROR_NOT_ENOUGH_MEMORY;
  errno = 0;
  const auto asked = std::chrono::steady_clock::now();
  // The root opened, or refused as a folder, tells that the logon and the share hold.
  SMBCFILE* root = smbc_getFunctionOpen(ctx)(ctx, url.c_str(), O_RDONLY, 0);
  const int err = errno;
  if (root) smbc_getFunctionClose(ctx)(ctx, root);
  if (root || err == EISDIR) {
    MarkConnected();
    NoteAnswer(std::chrono::steady_clock::now() - asked);
    return ERROR_SUCCESS;
  }
  if (IsUnreachable(err)) return UnreachableCode(err);
  if (err == EACCES || err == EPERM) return ERROR_ACCESS_DENIED;
  if (err == ENOENT || err == ENODEV || err == ENXIO || err == EINVAL) return ERROR_BAD_NET_NAME;
  return ErrorFromSmbErrno(err);
}

DWORD CheckShare(const std::string& share) {
  SMBCCTX* ctx = Context();
  if (!ctx) return ERROR_NOT_ENOUGH_MEMORY;
  std::string url;
  if (!ShareRootUrl(share, url)) return GetLastError();
  const std::string serverUrl = url.substr(0, url.find('/', 6) + 1);

  errno = 0;
  const auto asked = std::chrono::steady_clock::now();
  SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, url.c_str());
  if (dir) {
    // The volume's facts and free space, which the job asks for next, on the connection the
    // listing opened.
    struct statvfs v;
    if (smbc_getFunctionFstatVFS(ctx)(ctx, dir, &v) == 0) fs::detail::KeepShareVolume(url, v);
    smbc_getFunctionClosedir(ctx)(ctx, dir);
    MarkConnected();
    NoteAnswer(std::chrono::steady_clock::now() - asked);
    return ERROR_SUCCESS;
  }
  const int err = errno;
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
