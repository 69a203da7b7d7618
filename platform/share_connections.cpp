/*
 * Keeps a per-thread table of network share connections. Each server entry holds the credentials
 * it was first connected with and a use count for each share. AddConnection checks for a
 * credential conflict, logs on through an agent and then counts the use. CancelConnection undoes
 * one use, drops the server entry once no shares remain, and closes that share's agents.
 * CredentialsFor lets the smb layer read the thread's credentials for a server.
 * ConnectionForWrite, BeginRun, BeginAhead and RunThread turn row share strings and accounts into
 * smb credentials for agents and runs.
 */
#include "platform/share_connections.h"

#include <map>

#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/share_path.h"
#include "platform/smb_agent_client.h"

namespace plat::shares {
namespace {

struct ServerEntry {
  smb::Credentials credentials;
  std::map<std::string, int> shareUses;  // share name key -> number of uses
};

struct Table {
  std::map<std::string, ServerEntry> servers;  // ServerKey of the UTF-8 server name
};

// Each thread is a logon session of its own: a row's job connects, works and disconnects on its
// worker thread with its own account, whatever other rows hold on the same server.
Table& TheTable() {
  thread_local Table t;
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
  // Only the server and share are kept, so any deeper path maps to the same connection.
  out.path.parts.clear();
  auto server = cp932::ToUtf8(out.path.server);
  auto name = cp932::ToUtf8(out.path.share);
  if (!server || !name) return Fail(ERROR_INVALID_NAME);
  out.serverUtf8 = *server;
  out.serverKey = smb::ServerKey(*server);
  out.shareKey = smb::ServerKey(*name);
  return true;
}

// A missing account or password leaves that field empty. The function fails only when a given
// string does not convert from cp932 to UTF-8.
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
  // Only the user and domain are compared, through smb::ServerKey; passwords are compared
  // separately in AddConnection.
  return smb::ServerKey(a.user) == smb::ServerKey(b.user) && smb::ServerKey(a.workgroup) == smb::ServerKey(b.workgroup);
}

// Logs on to the share with the credentials, as a new connection would, in an agent that
// this thread then keeps for the server.
DWORD CheckShare(const Target& t, const smb::Credentials& credentials) {
  return smb::CheckWithAgent(t.path, credentials);
}

}  // namespace

DWORD AddConnection(const std::string& share, const std::optional<std::string>& password,
                    const std::optional<std::string>& account) {
  Target t;
  // Returns the error the failed parse left, but reports a bad path as ERROR_BAD_NET_NAME.
  if (!ParseTarget(share, t)) return Finish(GetLastError() == ERROR_BAD_PATHNAME ? ERROR_BAD_NET_NAME : GetLastError());
  smb::Credentials wanted;
  if (!ToCredentials(password, account, wanted)) return Finish(ERROR_INVALID_PARAMETER);
  const bool givesCredentials = password.has_value() || account.has_value();

  Table& table = TheTable();
  auto it = table.servers.find(t.serverKey);
  if (it != table.servers.end()) {
    const smb::Credentials& have = it->second.credentials;
    // A conflict arises only when the caller supplies an account or password that differs from
    // those the server was first connected with. A call with neither reuses the existing
    // credentials.
    if (givesCredentials &&
        ((account && !SameAccount(wanted, have)) || (password && wanted.password != have.password))) {
      return Finish(ERROR_SESSION_CREDENTIAL_CONFLICT);
    }
  }
  // Once a server is in the table, its first credentials are used for every later share on it.
  const smb::Credentials use = it != table.servers.end() ? it->second.credentials : wanted;
  const DWORD checked = CheckShare(t, use);
  if (checked != ERROR_SUCCESS) return Finish(checked);
  // The server entry is created only after the logon check succeeds, so a failed first connection
  // leaves nothing behind.
  if (it == table.servers.end()) it = table.servers.emplace(t.serverKey, ServerEntry{use, {}}).first;
  // Uses are counted. For example, two AddConnection calls on one share give a count of 2, and the
  // share stays connected until the second CancelConnection.
  ++it->second.shareUses[t.shareKey];
  return Finish(ERROR_SUCCESS);
}

DWORD CancelConnection(const std::string& share) {
  Target t;
  if (!ParseTarget(share, t)) return Finish(NERR_UseNotFound);
  Table& table = TheTable();
  auto it = table.servers.find(t.serverKey);
  if (it == table.servers.end()) return Finish(NERR_UseNotFound);
  auto use = it->second.shareUses.find(t.shareKey);
  if (use == it->second.shareUses.end()) return Finish(NERR_UseNotFound);
  // At zero the share is removed, and a server with no shares left loses its entry along with its
  // credentials.
  if (--use->second == 0) it->second.shareUses.erase(use);
  if (it->second.shareUses.empty()) table.servers.erase(it);
  // This thread's agents of the server log off with it.
  smb::CloseAgentsOf(t.serverUtf8, smb::ShareKeyOf(t.path));
  return Finish(ERROR_SUCCESS);
}

bool IsConnected(const std::string& share) {
  Target t;
  if (!ParseTarget(share, t)) return false;
  const Table& table = TheTable();
  auto it = table.servers.find(t.serverKey);
  return it != table.servers.end() && it->second.shareUses.count(t.shareKey) > 0;
}

}  // namespace plat::shares

namespace plat::smb {

bool CredentialsFor(const std::string& serverUtf8, Credentials& out) {
  const auto& table = shares::TheTable();
  auto it = table.servers.find(ServerKey(serverUtf8));
  if (it == table.servers.end()) return false;
  out = it->second.credentials;
  return true;
}

}  // namespace plat::smb

namespace plat::shares {

std::string ShareOf(const std::string& path) {
  smb::SharePath sp;
  if (!smb::ParseSharePath(path, sp)) return {};
  return "\\\\" + sp.server + "\\" + sp.share;
}

ConnectionForWrite::ConnectionForWrite(const std::string& path, const std::optional<std::string>& password,
                                       const std::optional<std::string>& account) {
  const std::string share = ShareOf(path);
  if (share.empty()) return;
  // The caller's last error is restored afterward, so opening the connection leaves the caller's
  // error state as it was.
  const DWORD keep = GetLastError();
  DWORD rc = AddConnection(share, password, account);
  // This thread is connected to the server with other credentials: write with those.
  if (rc == ERROR_SESSION_CREDENTIAL_CONFLICT) rc = AddConnection(share, std::nullopt, std::nullopt);
  // share_ is set only when a use was added, so the destructor cancels only what this object
  // added.
  if (rc == ERROR_SUCCESS) share_ = share;
  SetLastError(keep);
}

ConnectionForWrite::~ConnectionForWrite() {
  if (share_.empty()) return;
  const DWORD keep = GetLastError();
  CancelConnection(share_);
  SetLastError(keep);
}

Run BeginRun(const std::vector<RowConnection>& rows, int threads) {
  std::vector<smb::RunAgents::Row> shares;
  shares.reserve(rows.size());
  for (const RowConnection& row : rows) {
    smb::RunAgents::Row r;
    Target t;
    // A row whose share or credentials cannot be read connects to nothing kept for it.
    if (ParseTarget(row.share, t) && ToCredentials(row.password, row.account, r.credentials))
      r.shareKey = smb::ShareKeyOf(t.path);
    // An entry is pushed for every row, including unreadable ones with an empty share key, so
    // entry positions match the row indexes that RowStarted later receives.
    shares.push_back(std::move(r));
  }
  return smb::BeginRunAgents(std::move(shares), threads);
}

void BeginAhead(const RowConnection& row) {
  Target t;
  smb::Credentials credentials;
  if (!ParseTarget(row.share, t) || !ToCredentials(row.password, row.account, credentials)) return;
  // Rows whose share or credentials cannot be read are skipped silently.
  smb::BeginAheadLogon(t.path, credentials);
}

void RowStarted(const Run& run, std::size_t index) {
  // A run that is null is ignored.
  if (run) run->RowStarted(index);
}

// The agent scope is owned for the lifetime of this object and released when it is destroyed.
RunThread::RunThread(Run run) : scope_(std::make_unique<smb::RunAgentsScope>(std::move(run))) {}
RunThread::~RunThread() = default;

}  // namespace plat::shares
