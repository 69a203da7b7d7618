#pragma once
// The Samba servers that tests/support/samba-test-servers.sh starts for the share tests: one
// smbd per loopback address, each with the shares "data", "second" and "unmangled" and one test account.
// The password exists for these tests only.
#include <cstdlib>
#include <string>

namespace sambatest {
inline constexpr const char* kServer1 = "127.0.0.2";
inline constexpr const char* kServer2 = "127.0.0.3";
inline constexpr const char* kUnreachable = "127.0.0.9";  // nothing listens there
inline constexpr const char* kShare = "data";
inline constexpr const char* kSecondShare = "second";
// A share whose server hands names over unmangled (a name with a backslash as it is).
inline constexpr const char* kUnmangledShare = "unmangled";
inline constexpr const char* kUser = "varnel";
inline constexpr const char* kPassword = "varnel-test-only";
// Accounts with the same password: one the shares let read only, one every share refuses.
inline constexpr const char* kReadOnlyUser = "varnelro";
inline constexpr const char* kRefusedUser = "varnelnx";

// "\\server\share"
inline std::string Unc(const std::string& server, const std::string& share = kShare) {
  return "\\\\" + server + "\\" + share;
}

// The folder on this machine that the server serves as the share.
inline std::string BackingDir(const std::string& server, const std::string& share = kShare) {
  const char* base = std::getenv("VARNEL_SAMBA_DIR");
  return std::string(base && *base ? base : "/tmp/varnel-samba") + "/srv-" + server + "/" + share;
}
}  // namespace sambatest
