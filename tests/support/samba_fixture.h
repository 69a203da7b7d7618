#pragma once
// The Samba servers that tests/support/samba-test-servers.sh starts for the share tests: one
// smbd per loopback address, each with the shares "data", "second" and "unmangled" and one test account.
// The password exists for these tests only.
#include <cstdlib>
#include <sstream>
#include <string>

namespace sambatest {
// The addresses come from the environment, so that two runs of the share tests can go side by side
// on addresses of their own: VARNEL_SAMBA_ADDRS (the two servers, as samba-test-servers.sh takes
// them), VARNEL_TEST_UNREACHABLE (where nothing listens) and VARNEL_TEST_NET (the network, "127.0.0"
// by default, of the tests' relays and silent listeners).
namespace detail {
inline std::string Setting(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return value && *value ? value : fallback;
}
// The index-th blank-separated word of the variable, else fallback.
inline std::string Word(const char* variable, std::size_t index, const char* fallback) {
  std::istringstream words(Setting(variable, ""));
  std::string word;
  for (std::size_t i = 0; words >> word; ++i)
    if (i == index) return word;
  return fallback;
}
inline const std::string kServer1 = Word("VARNEL_SAMBA_ADDRS", 0, "127.0.0.2");
inline const std::string kServer2 = Word("VARNEL_SAMBA_ADDRS", 1, "127.0.0.3");
inline const std::string kUnreachable = Setting("VARNEL_TEST_UNREACHABLE", "127.0.0.9");
}  // namespace detail
inline const char* const kServer1 = detail::kServer1.c_str();
inline const char* const kServer2 = detail::kServer2.c_str();
inline const char* const kUnreachable = detail::kUnreachable.c_str();  // nothing listens there
// Host `host` of the tests' network: a relay or a silent listener of a test.
inline std::string LocalAddress(int host) { return detail::Setting("VARNEL_TEST_NET", "127.0.0") + "." + std::to_string(host); }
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
