#include "platform/smb_client.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/cp932.h"
#include "platform/last_error.h"

namespace plat::smb {
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Splits at '\' and '/' that are whole characters (a trail byte 0x5C is no separator).
std::vector<std::string> SplitCp932(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (cp932::IsLeadByte(c) && i + 1 < path.size()) {
      cur += path[i];
      cur += path[++i];
      continue;
    }
    if (IsSep(path[i])) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
      continue;
    }
    cur += path[i];
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool HasControl(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (cp932::IsLeadByte(c) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool PercentEncode(const std::string& cp932Name, std::string& out) {
  auto utf8 = cp932::ToUtf8(cp932Name);
  if (!utf8) return false;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : *utf8) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return true;
}

void CopyOut(char* dst, int len, const std::string& value) {
  if (!dst || len <= 0) return;
  std::size_t n = std::min(value.size(), static_cast<std::size_t>(len - 1));
  std::memcpy(dst, value.data(), n);
  dst[n] = '\0';
}

void AuthCallback(SMBCCTX* ctx, const char* server, const char* share, char* workgroup, int workgroupLen,
                  char* user, int userLen, char* password, int passwordLen) {
  Credentials creds;  // anonymous unless a connection or a check supplies an account
  auto* fixed = static_cast<CheckContext::Fixed*>(smbc_getOptionUserData(ctx));
  if (fixed) {
    if (ServerKey(server ? server : "") == fixed->serverKey) creds = fixed->credentials;
  } else {
    CredentialsFor(server ? server : "", creds);
  }
  if (!creds.workgroup.empty()) CopyOut(workgroup, workgroupLen, creds.workgroup);
  CopyOut(user, userLen, creds.user);
  CopyOut(password, passwordLen, creds.password);
}

SMBCCTX* NewContext(CheckContext::Fixed* fixed) {
  std::lock_guard<std::recursive_mutex> lock(ClientMutex());
  SMBCCTX* ctx = smbc_new_context();
  if (!ctx) return nullptr;
  smbc_setDebug(ctx, 0);
  smbc_setOptionUseKerberos(ctx, 0);
  smbc_setOptionFallbackAfterKerberos(ctx, 1);
  smbc_setOptionUseCCache(ctx, 0);
  // A refused account must fail, not quietly become an anonymous logon.
  smbc_setOptionNoAutoAnonymousLogin(ctx, 1);
  smbc_setOptionUserData(ctx, fixed);
  smbc_setFunctionAuthDataWithContext(ctx, AuthCallback);
  if (!smbc_init_context(ctx)) {
    smbc_free_context(ctx, 0);
    return nullptr;
  }
  return ctx;
}

void FreeContext(SMBCCTX* ctx) {
  if (!ctx) return;
  std::lock_guard<std::recursive_mutex> lock(ClientMutex());
  smbc_free_context(ctx, 1);
}

struct Shared {
  SMBCCTX* ctx = nullptr;
  std::uint64_t epoch = 0;
  ~Shared() { FreeContext(ctx); }
};

}  // namespace

bool ParseSharePath(const std::string& path, SharePath& out) {
  if (path.size() < 3 || !IsSep(path[0]) || !IsSep(path[1]) || IsSep(path[2])) return Fail(ERROR_BAD_PATHNAME);
  std::vector<std::string> parts = SplitCp932(path.substr(2));
  if (parts.size() < 2) return Fail(ERROR_BAD_NET_NAME);
  out = SharePath{};
  out.server = parts[0];
  out.share = parts[1];
  // A server name is a host name or address, never URL syntax.
  if (out.server == "." || out.server == ".." || HasControl(out.server) ||
      out.server.find_first_of("@:;?#%[] ") != std::string::npos) {
    return Fail(ERROR_BAD_NETPATH);
  }
  if (out.share == "." || out.share == ".." || HasControl(out.share)) return Fail(ERROR_BAD_NET_NAME);
  for (std::size_t i = 2; i < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == ".." || HasControl(parts[i])) return Fail(ERROR_BAD_PATHNAME);
    out.parts.push_back(parts[i]);
  }
  return true;
}

bool BuildUrl(const SharePath& path, std::string& url, std::size_t parts) {
  url = "smb://";
  bool ok = PercentEncode(path.server, url);
  url += '/';
  ok = ok && PercentEncode(path.share, url);
  for (std::size_t i = 0; ok && i < path.parts.size() && i < parts; ++i) {
    url += '/';
    ok = PercentEncode(path.parts[i], url);
  }
  if (!ok) return Fail(ERROR_INVALID_NAME);
  return true;
}

std::string ServerKey(const std::string& server) {
  std::string key = server;
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

std::recursive_mutex& ClientMutex() {
  static std::recursive_mutex m;
  return m;
}

SMBCCTX* SharedContext() {
  std::lock_guard<std::recursive_mutex> lock(ClientMutex());
  static Shared state;
  std::uint64_t epoch = CredentialsEpoch();
  if (!state.ctx) {
    state.ctx = NewContext(nullptr);
    if (!state.ctx) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    state.epoch = epoch;
  } else if (state.epoch != epoch) {
    // A connection was added or cancelled: logons made with older credentials go.
    smbc_getFunctionPurgeCachedServers(state.ctx)(state.ctx);
    state.epoch = epoch;
  }
  return state.ctx;
}

CheckContext::CheckContext(const std::string& serverUtf8, Credentials credentials) {
  fixed_.serverKey = ServerKey(serverUtf8);
  fixed_.credentials = std::move(credentials);
  ctx_ = NewContext(&fixed_);
}

CheckContext::~CheckContext() { FreeContext(ctx_); }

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

DWORD ErrorFromSmbErrno(int err) {
  if (IsUnreachable(err)) return ERROR_BAD_NETPATH;
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ErrorFromErrno(err);
  }
}

}  // namespace plat::smb
