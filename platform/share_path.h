#pragma once
// Share paths ("\\server\share\a\b", either separator, CP932) taken apart, and turned into the
// smb:// URLs that the share agent hands to libsmbclient.
#include <string>
#include <vector>

namespace plat::smb {

// "." components are dropped.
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
// Case-insensitive key of a server or share name (ASCII letters folded), as the connection
// table keys it.
std::string ServerKey(const std::string& server);
// Server and share as one key, the same however they are written.
std::string ShareKeyOf(const SharePath& share);

// True when both paths lie on one share of one server (names compared ignoring case).
bool SameShare(const std::string& a, const std::string& b);
// True when both are share paths on one server (its name compared ignoring case, double-byte
// characters whole).
bool SameServer(const std::string& a, const std::string& b);

struct Credentials {
  std::string workgroup, user, password;  // UTF-8; an empty user means an anonymous logon
  bool operator==(const Credentials&) const = default;
};

}  // namespace plat::smb
