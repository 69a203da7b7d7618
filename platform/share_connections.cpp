#include "platform/share_connections.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/smb_client.h"

namespace plat::shares {
namespace {

struct ServerEntry {
  smb::Credentials credentials;
  std::map<std::string, int> shareUses;  // share name key -> number of uses
};

struct Table {
  std::mutex mutex;
  std::map<std::string, ServerEntry> servers;  // ServerKey of the UTF-8 server name
  std::atomic<std::uint64_t> epoch{1};
};

Table& TheTable() {
  static Table t;
  return t;
}

struct Target {
  smb::SharePath path;
  std::string serverUtf8, serverKey, shareKey;
};

DWORD Finish(DWORD code) {
  SetLastError(code);
  return code;
}

bool ParseTarget(const std::string& share, Target& out) {
  if (!smb::ParseSharePath(share, out.path)) return false;
  out.path.parts.clear();
  auto server = cp932::ToUtf8(out.path.server);
  auto name = cp932::ToUtf8(out.path.share);
  if (!server || !name) return Fail(ERROR_INVALID_NAME);
  out.serverUtf8 = *server;
  out.serverKey = smb::ServerKey(*server);
  out.shareKey = smb::ServerKey(*name);
  return true;
}

bool ToCredentials(const std::optional<std::string>& password, const std::optional<std::string>& account,
                   smb::Credentials& out) {
  out = smb::Credentials{};
  if (account) {
    auto user = cp932::ToUtf8(*account);
    if (!user) return false;
    // "DOMAIN\user" names the account's domain.
    std::size_t sep = user->find('\\');
    if (sep != std::string::npos) {
      out.workgroup = user->substr(0, sep);
      out.user = user->substr(sep + 1);
    } else {
      out.user = *user;
    }
  }
  if (password) {
    auto pw = cp932::ToUtf8(*password);
    if (!pw) return false;
    out.password = *pw;
  }
  return true;
}

bool SameAccount(const smb::Credentials& a, const smb::Credentials& b) {
  return smb::ServerKey(a.user) == smb::ServerKey(b.user) && smb::ServerKey(a.workgroup) == smb::ServerKey(b.workgroup);
}

enum class Reach { Yes, No, Unknown };

bool ConnectsWithin(const struct addrinfo* ai, int milliseconds) {
  int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) return false;
  bool ok = ::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0;
  if (!ok && errno == EINPROGRESS) {
    struct pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    ok = ::poll(&p, 1, milliseconds) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
  }
  ::close(fd);
  return ok;
}

// Whether anything answers on the SMB ports, asked without the client lock so that a server
// that is down does not hold up the transfers to the others.
Reach Reachable(const std::string& serverUtf8) {
  for (const char* port : {"445", "139"}) {
    struct addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* list = nullptr;
    if (::getaddrinfo(serverUtf8.c_str(), port, &hints, &list) != 0) return Reach::Unknown;
    bool ok = false;
    for (const struct addrinfo* ai = list; ai && !ok; ai = ai->ai_next) ok = ConnectsWithin(ai, 5000);
    ::freeaddrinfo(list);
    if (ok) return Reach::Yes;
  }
  return Reach::No;
}

// Logs on to the share with the credentials, as a new connection would.
DWORD CheckShare(const Target& t, const smb::Credentials& credentials) {
  // A name that DNS does not know may still be a NetBIOS name that the client resolves.
  if (Reachable(t.serverUtf8) == Reach::No) return ERROR_BAD_NETPATH;
  std::lock_guard<std::recursive_mutex> lock(smb::ClientMutex());
  smb::CheckContext check(t.serverUtf8, credentials);
  SMBCCTX* ctx = check.get();
  if (!ctx) return ERROR_NOT_ENOUGH_MEMORY;
  std::string url;
  if (!smb::BuildUrl(t.path, url)) return GetLastError();
  std::string serverUrl = url.substr(0, url.find('/', 6) + 1);

  errno = 0;
  SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, url.c_str());
  if (dir) {
    smbc_getFunctionClosedir(ctx)(ctx, dir);
    return ERROR_SUCCESS;
  }
  int err = errno;
  if (smb::IsUnreachable(err)) return ERROR_BAD_NETPATH;
  // Listing the server's shares tells a refused logon from a share that is missing or closed.
  errno = 0;
  SMBCFILE* list = smbc_getFunctionOpendir(ctx)(ctx, serverUrl.c_str());
  int probe = errno;
  if (list) smbc_getFunctionClosedir(ctx)(ctx, list);
  if (!list && (smb::IsUnreachable(probe) || probe == EINVAL || probe == ENOENT)) return ERROR_BAD_NETPATH;
  if (err == EACCES || err == EPERM) {
    if (!list && (probe == EACCES || probe == EPERM)) return ERROR_LOGON_FAILURE;
    return ERROR_ACCESS_DENIED;
  }
  if (err == ENOENT || err == ENODEV || err == ENXIO || err == EINVAL) return ERROR_BAD_NET_NAME;
  return smb::ErrorFromSmbErrno(err);
}

}  // namespace

DWORD AddConnection(const std::string& share, const std::optional<std::string>& password,
                    const std::optional<std::string>& account) {
  Target t;
  if (!ParseTarget(share, t)) return Finish(GetLastError() == ERROR_BAD_PATHNAME ? ERROR_BAD_NET_NAME : GetLastError());
  smb::Credentials wanted;
  if (!ToCredentials(password, account, wanted)) return Finish(ERROR_INVALID_PARAMETER);
  bool givesCredentials = password.has_value() || account.has_value();

  Table& table = TheTable();
  smb::Credentials use = wanted;
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.servers.find(t.serverKey);
    if (it != table.servers.end()) {
      const smb::Credentials& have = it->second.credentials;
      if (givesCredentials &&
          ((account && !SameAccount(wanted, have)) || (password && wanted.password != have.password))) {
        return Finish(ERROR_SESSION_CREDENTIAL_CONFLICT);
      }
      use = have;
    }
  }

  DWORD checked = CheckShare(t, use);
  if (checked != ERROR_SUCCESS) return Finish(checked);

  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.servers.find(t.serverKey);
  if (it == table.servers.end()) {
    it = table.servers.emplace(t.serverKey, ServerEntry{use, {}}).first;
    table.epoch.fetch_add(1);
  } else if (!SameAccount(use, it->second.credentials) || use.password != it->second.credentials.password) {
    // Another thread connected to the server with other credentials meanwhile.
    return Finish(ERROR_SESSION_CREDENTIAL_CONFLICT);
  }
  ++it->second.shareUses[t.shareKey];
  return Finish(ERROR_SUCCESS);
}

DWORD CancelConnection(const std::string& share) {
  Target t;
  if (!ParseTarget(share, t)) return Finish(NERR_UseNotFound);
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.servers.find(t.serverKey);
  if (it == table.servers.end()) return Finish(NERR_UseNotFound);
  auto use = it->second.shareUses.find(t.shareKey);
  if (use == it->second.shareUses.end()) return Finish(NERR_UseNotFound);
  if (--use->second == 0) it->second.shareUses.erase(use);
  if (it->second.shareUses.empty()) {
    table.servers.erase(it);
    table.epoch.fetch_add(1);
  }
  return Finish(ERROR_SUCCESS);
}

bool IsConnected(const std::string& share) {
  Target t;
  if (!ParseTarget(share, t)) return false;
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.servers.find(t.serverKey);
  return it != table.servers.end() && it->second.shareUses.count(t.shareKey) > 0;
}

}  // namespace plat::shares

namespace plat::smb {

bool CredentialsFor(const std::string& serverUtf8, Credentials& out) {
  auto& table = shares::TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.servers.find(ServerKey(serverUtf8));
  if (it == table.servers.end()) return false;
  out = it->second.credentials;
  return true;
}

std::uint64_t CredentialsEpoch() { return shares::TheTable().epoch.load(); }

}  // namespace plat::smb
