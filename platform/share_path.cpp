#include "platform/share_path.h"

#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/path_text.h"

namespace plat::smb {
namespace {

using path::IsSeparator;

bool HasControl(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // A lead byte with a byte after it is skipped as a pair, so its trail byte is never tested; a
    // lone lead byte at the end is tested as an ordinary byte.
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
    // Letters, digits and "-._~" pass as they are; each other UTF-8 byte becomes %XX, so a space
    // becomes "%20".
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

}  // namespace

bool ParseSharePath(const std::string& path, SharePath& out) {
  // Two separators and then a non-separator are required, so "\\\x" and "\x" fail here.
  if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || IsSeparator(path[2])) return Fail(ERROR_BAD_PATHNAME);
  std::vector<std::string> parts = path::SplitComponents(std::string_view(path).substr(2));
  // "\\server" with no share name fails here.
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
    // ".." is refused rather than resolved, so no path climbs above the share root.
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
    // Only ASCII letters are folded; other bytes are compared as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

std::string ShareKeyOf(const SharePath& share) {
  const auto server = cp932::ToUtf8(share.server);
  const auto name = cp932::ToUtf8(share.share);
  // A name that is not valid CP932 keys by its raw bytes.
  return ServerKey(server.value_or(share.server)) + "\\" + ServerKey(name.value_or(share.share));
}

bool SameShare(const std::string& a, const std::string& b) {
  SharePath x, y;
  if (!ParseSharePath(a, x) || !ParseSharePath(b, y)) return false;
  return ServerKey(x.server) == ServerKey(y.server) && ServerKey(x.share) == ServerKey(y.share);
}

bool SameServer(const std::string& a, const std::string& b) {
  SharePath x, y;
  // The server names go through cp932::EqualsNoCase here, not ServerKey.
  return ParseSharePath(a, x) && ParseSharePath(b, y) && cp932::EqualsNoCase(x.server, y.server);
}

}  // namespace plat::smb
