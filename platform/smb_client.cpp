#include "platform/smb_client.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/path_text.h"

namespace plat::smb {
namespace {

using path::IsSeparator;

// A CP932 lead byte and the byte after it are passed over together as one character, so only
// single-byte characters are tested. A lead byte in the last position is tested alone.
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

// Appends to out and never clears it. Converts to UTF-8 first and returns false, appending
// nothing, when that conversion fails. Each byte outside the unreserved set becomes %XX in
// upper-case hex: a space becomes %20, and a three-byte UTF-8 character becomes three escapes.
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

// Truncates to len-1 bytes and always terminates: with len 4, "admin" becomes "adm". Writes
// nothing for a null buffer or a len of zero or less.
void CopyOut(char* dst, int len, const std::string& value) {
  if (!dst || len <= 0) return;
  std::size_t n = std::min(value.size(), static_cast<std::size_t>(len - 1));
  std::memcpy(dst, value.data(), n);
  dst[n] = '\0';
}

// With a CheckContext's Fixed as user data, the account is given only to the server whose key
// matches, compared case-insensitively, and any other server is anonymous. The workgroup is left
// as the library filled it when the credentials have none, while user and password are always
// overwritten, with empty strings for an anonymous logon.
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

// A reader/writer lock that lets a waiting writer in before new readers.
class ClientLock {
 public:
  void LockShared() {
    std::unique_lock<std::mutex> l(m_);
    // While any writer waits, new readers queue behind it, so a steady stream of readers cannot
    // starve a writer.
    cv_.wait(l, [&] { return !writer_ && waitingWriters_ == 0; });
    ++readers_;
  }
  void UnlockShared() {
    std::lock_guard<std::mutex> l(m_);
    // notify_all wakes readers and writers alike, and each rechecks its own predicate.
    if (--readers_ == 0) cv_.notify_all();
  }
  void Lock() {
    std::unique_lock<std::mutex> l(m_);
    ++waitingWriters_;
    cv_.wait(l, [&] { return !writer_ && readers_ == 0; });
    --waitingWriters_;
    writer_ = true;
  }
  void Unlock() {
    std::lock_guard<std::mutex> l(m_);
    writer_ = false;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int readers_ = 0;
  int waitingWriters_ = 0;
  bool writer_ = false;
};

ClientLock& TheLock() {
  // Never deleted, so the thread_local ThreadContext destructors that run at thread or process
  // exit can still lock it.
  static ClientLock* lock = new ClientLock;  // outlives every thread's context
  return *lock;
}

// libsmbclient's table of thread hooks (its smb_threads.h), installed through
// smb_thread_set_functions of libsamba-util.
struct ThreadHooks {
  // Field order and signatures must match the library's table exactly, because only its address is
  // passed.
  int (*create_mutex)(const char* name, void** lock, const char* location);
  void (*destroy_mutex)(void* lock, const char* location);
  int (*lock_mutex)(void* lock, int type, const char* location);
  int (*create_tls)(const char* name, void** key, const char* location);
  void (*destroy_tls)(void** key, const char* location);
  int (*set_tls)(void* key, const void* value, const char* location);
  void* (*get_tls)(void* key, const char* location);
};

int CreateMutex(const char*, void** lock, const char*) {
  auto* m = new pthread_mutex_t;
  int rc = pthread_mutex_init(m, nullptr);
  if (rc != 0) {
    delete m;
    return rc;
  }
  *lock = m;
  return 0;
}

void DestroyMutex(void* lock, const char*) {
  if (!lock) return;
  auto* m = static_cast<pthread_mutex_t*>(lock);
  pthread_mutex_destroy(m);
  delete m;
}

int LockMutex(void* lock, int type, const char*) {
  if (!lock) return 0;
  auto* m = static_cast<pthread_mutex_t*>(lock);
  // Type 1 locks and any other value unlocks. A null lock is a no-op reported as success.
  return type == 1 ? pthread_mutex_lock(m) : pthread_mutex_unlock(m);
}

int CreateTls(const char*, void** key, const char*) {
  auto* k = new pthread_key_t;
  int rc = pthread_key_create(k, nullptr);
  if (rc != 0) {
    delete k;
    return rc;
  }
  *key = k;
  return 0;
}

// Resets the key to null, so a second destroy of the same key does nothing.
void DestroyTls(void** key, const char*) {
  if (!key || !*key) return;
  auto* k = static_cast<pthread_key_t*>(*key);
  pthread_key_delete(*k);
  delete k;
  *key = nullptr;
}

// The library may ask for a value before it has made the key.
int SetTls(void* key, const void* value, const char*) {
  if (!key) return EINVAL;
  return pthread_setspecific(*static_cast<pthread_key_t*>(key), value);
}

void* GetTls(void* key, const char*) {
  if (!key) return nullptr;
  return pthread_getspecific(*static_cast<pthread_key_t*>(key));
}

bool InstallThreadHooks() {
  static const ThreadHooks hooks{CreateMutex, DestroyMutex, LockMutex, CreateTls, DestroyTls, SetTls, GetTls};
  using SetFunctions = int (*)(const ThreadHooks*);
  // The versioned symbol is looked up at run time. When it is absent this returns false,
  // ThreadSupport stays false, and every ClientUse and FileUse is exclusive.
  void* symbol = dlvsym(RTLD_DEFAULT, "smb_thread_set_functions", "SAMBA_UTIL_0.0.1");
  if (!symbol) return false;
  return reinterpret_cast<SetFunctions>(symbol)(&hooks) == 0;
}

// Lets CheckServer, which the library calls from inside an operation, reach the use in progress on
// this thread.
thread_local ClientUse* t_use = nullptr;  // the innermost ClientUse of this thread
// The library's own check, taken from the first context made. Every context shares it, wrapped by
// CheckServer.
smbc_check_server_fn g_checkServer = nullptr;

// Finding a cached connection dead makes the library log on again.
int CheckServer(SMBCCTX* ctx, SMBCSRV* server) {
  // A nonzero result means the cached connection is dead.
  int dead = g_checkServer(ctx, server);
  if (dead && t_use) t_use->Reconnecting();
  return dead;
}

// Call with the lock held exclusively.
SMBCCTX* NewContext(CheckContext::Fixed* fixed) {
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
  // Read before the override below, so the stored function is the library's own and not
  // CheckServer.
  if (!g_checkServer) g_checkServer = smbc_getFunctionCheckServer(ctx);
  smbc_setFunctionCheckServer(ctx, CheckServer);
  return ctx;
}

// Call with the lock held exclusively. The library tears down its configuration when its last
// context goes, and a context made at the same time would find it half gone: one context is
// kept for the life of the process.
void KeepLibraryLoaded() {
  // Made on the first call, under the exclusive lock the caller holds. A failed creation leaves it
  // null and is not tried again.
  static SMBCCTX* anchor = NewContext(nullptr);
  (void)anchor;
}

// This thread's context: the connections it has made since it was made or last purged, and
// the credentials epoch it has logged on with.
struct ThreadContext {
  SMBCCTX* ctx = nullptr;
  std::uint64_t epoch = 0;
  // ConnectionKey strings that have succeeded on ctx under epoch. Only these let a later ClientUse
  // run shared.
  std::set<std::string> connected;
  ~ThreadContext() {
    if (!ctx) return;
    // Freeing touches the library's shared state, so the lock is taken exclusively. The 1 asks the
    // library to close the context's connections and files as well.
    TheLock().Lock();
    smbc_free_context(ctx, 1);
    TheLock().Unlock();
  }
};
thread_local ThreadContext t_context;

}  // namespace

bool ParseSharePath(const std::string& path, SharePath& out) {
  // Exactly two leading separators and then a non-separator are required. For example,
  // "\\srv\pub\a\.\b" gives server srv, share pub and parts {a, b}, while "\\srv" alone fails with
  // ERROR_BAD_NET_NAME.
  if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || IsSeparator(path[2])) return Fail(ERROR_BAD_PATHNAME);
  std::vector<std::string> parts = path::SplitComponents(std::string_view(path).substr(2));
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
    // ".." is refused rather than resolved, so a path cannot climb above its share.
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
    // Only ASCII letters are upper-cased, and other bytes are kept as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

bool ThreadSupport() {
  // The hooks are installed at most once per process, and the result is cached.
  static const bool installed = InstallThreadHooks();
  return installed;
}

std::string ConnectionKey(const SharePath& path, const char* part) {
  // For example, server "srv", share "pub" and part "" give "SRV\PUB".
  return ServerKey(path.server) + '\\' + ServerKey(path.share) + part;
}

ClientUse::ClientUse(std::string connection) : connection_(std::move(connection)) {
  const bool shared = ThreadSupport();
  ThreadContext& tc = t_context;
  const std::uint64_t epoch = CredentialsEpoch();
  // The use is exclusive without thread hooks, without a context yet, after an epoch change, or
  // for a connection not yet succeeded on this context. In all of these the library may log on,
  // which is done under the exclusive lock.
  exclusive_ = !shared || !tc.ctx || tc.epoch != epoch || tc.connected.count(connection_) == 0;
  if (exclusive_) {
    TheLock().Lock();
    KeepLibraryLoaded();
    if (!tc.ctx) {
      tc.ctx = NewContext(nullptr);
      tc.epoch = epoch;
      tc.connected.clear();
    } else if (tc.epoch != epoch) {
      // A connection was added or cancelled: logons made with older credentials go.
      smbc_getFunctionPurgeCachedServers(tc.ctx)(tc.ctx);
      tc.epoch = epoch;
      tc.connected.clear();
    }
  } else {
    TheLock().LockShared();
  }
  // ctx_ is null when NewContext failed. The lock is still held then, and the destructor releases
  // it.
  ctx_ = tc.ctx;
  if (!ctx_) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  // Uses nest on a thread and must end in reverse order, because the destructor restores outer_.
  outer_ = t_use;
  t_use = this;
}

ClientUse::~ClientUse() {
  t_use = outer_;
  if (exclusive_) {
    TheLock().Unlock();
  } else {
    TheLock().UnlockShared();
  }
}

void ClientUse::Succeeded() {
  // Later uses of the same connection on this thread may then take the lock shared.
  if (ctx_) t_context.connected.insert(connection_);
}

void ClientUse::Reconnecting() {
  // Erased so that the next use of this connection starts exclusive.
  t_context.connected.erase(connection_);
  if (exclusive_) return;
  // Nothing of this thread runs inside the library while it waits.
  TheLock().UnlockShared();
  // The shared hold is given up before the exclusive one is taken, so another writer may run in
  // between. Lock then waits for every other reader to leave.
  TheLock().Lock();
  exclusive_ = true;
}

// Shared whenever the hooks are installed, whatever the state of this thread's context.
FileUse::FileUse() : exclusive_(!ThreadSupport()) {
  if (exclusive_) {
    TheLock().Lock();
  } else {
    TheLock().LockShared();
  }
}

FileUse::~FileUse() {
  if (exclusive_) {
    TheLock().Unlock();
  } else {
    TheLock().UnlockShared();
  }
}

CheckContext::CheckContext(const std::string& serverUtf8, Credentials credentials) {
  fixed_.serverKey = ServerKey(serverUtf8);
  fixed_.credentials = std::move(credentials);
  ThreadSupport();
  // Held exclusively until the destructor, so every other library use in the process waits through
  // the whole check. ctx_ may be null if NewContext fails.
  TheLock().Lock();
  KeepLibraryLoaded();
  ctx_ = NewContext(&fixed_);
}

CheckContext::~CheckContext() {
  if (ctx_) smbc_free_context(ctx_, 1);
  TheLock().Unlock();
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

DWORD ErrorFromSmbErrno(int err) {
  // Unreachable-network codes are tested first, and each of them maps to ERROR_BAD_NETPATH. Codes
  // not listed below fall through to the generic errno mapping.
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
