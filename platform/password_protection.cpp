#include "platform/password_protection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/ini_atomic_write.h"
#include "platform/last_error.h"
#include "platform/settings_paths.h"

namespace plat {
namespace {
constexpr const char* kKeyFileName = "password.key";
constexpr std::size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacBytes = crypto_secretbox_MACBYTES;

// The key, wiped when it goes out of scope.
struct Key {
  std::array<unsigned char, kKeyBytes> bytes{};
  ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

std::mutex g_createLock;  // one creator per process (the temporary name holds the process id)
std::mutex g_reportLock;
std::string g_lastReport;

// Tells the terminal once why the key cannot be used (the reason, never key or password).
void Report(const std::string& path, const char* reason) {
  std::lock_guard<std::mutex> lock(g_reportLock);
  std::string line = path + ": " + reason;
  if (line == g_lastReport) return;
  g_lastReport = line;
  std::fprintf(stderr, "password key %s\n", line.c_str());
}

bool ReadAll(int fd, unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes a new key file. The key is written to a private temporary file that is then linked to
// its name, so a reader never sees half a key and a key made at the same time by another
// process wins without being replaced. False with the last error set.
bool CreateKeyFile(const std::string& path) {
  std::string temp = path + ".new-" + std::to_string(::getpid());
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    FailWithErrno();
    return false;
  }
  Key key;
  randombytes_buf(key.bytes.data(), key.bytes.size());
  bool ok = ::fchmod(fd, 0600) == 0 && plat::detail::WriteAll(fd, key.bytes.data(), key.bytes.size()) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    ok = false;
    err = errno;
  }
  ::unlink(temp.c_str());
  if (!ok) {
    SetLastError(ErrorFromErrno(err));
    return false;
  }
  return true;
}

// Loads the user's key; creates it first when allowed and missing. A key file that is not a
// plain file of this user, or that group or others may read or write, is refused.
bool LoadKey(Key& key, bool create) {
  if (sodium_init() < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const std::string path = PasswordKeyPath();
  // O_NONBLOCK: a named pipe never holds up the open; it is refused below like any non-file.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create) {
    std::lock_guard<std::mutex> lock(g_createLock);
    if (!CreateKeyFile(path)) {
      Report(path, "cannot be created");
      return false;
    }
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) {
    int err = errno;
    if (err != ENOENT) Report(path, err == ELOOP ? "is a symbolic link; refused" : "cannot be read");
    SetLastError(err == ELOOP ? ERROR_ACCESS_DENIED : ErrorFromErrno(err));
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) {
    Report(path, "is not a file of this user with mode 0600; refused");
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  ok = ok && st.st_size == static_cast<off_t>(kKeyBytes) && ReadAll(fd, key.bytes.data(), key.bytes.size());
  ::close(fd);
  if (!ok) {
    Report(path, "is damaged");
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}
}  // namespace

std::string PasswordKeyPath() { return SettingsDir() + "/" + kKeyFileName; }

bool IsProtectedPassword(std::string_view field) { return field.starts_with(kProtectedPasswordMarker); }

std::optional<std::string> ProtectPassword(std::string_view password) {
  if (password.empty()) return std::string();
  Key key;
  if (!LoadKey(key, true)) return std::nullopt;

  std::vector<unsigned char> sealed(kNonceBytes + kMacBytes + password.size());
  randombytes_buf(sealed.data(), kNonceBytes);
  crypto_secretbox_easy(sealed.data() + kNonceBytes, reinterpret_cast<const unsigned char*>(password.data()),
                        password.size(), sealed.data(), key.bytes.data());

  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string encoded(sodium_base64_encoded_len(sealed.size(), variant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(), variant);
  encoded.resize(encoded.size() - 1);  // the terminating NUL
  return std::string(kProtectedPasswordMarker) + encoded;
}

std::optional<std::string> UnprotectPassword(std::string_view field) {
  if (!IsProtectedPassword(field)) return std::nullopt;
  std::string_view encoded = field.substr(kProtectedPasswordMarker.size());
  if (encoded.empty()) {  // the marker alone: nothing to decode
    SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }

  std::vector<unsigned char> sealed(encoded.size());
  std::size_t sealedSize = 0;
  const char* end = nullptr;
  if (sodium_init() < 0 ||
      sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &sealedSize, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != encoded.data() + encoded.size() || sealedSize < kNonceBytes + kMacBytes) {
    SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  Key key;
  if (!LoadKey(key, false)) return std::nullopt;

  std::string password(sealedSize - kNonceBytes - kMacBytes, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(password.data()), sealed.data() + kNonceBytes,
                                 sealedSize - kNonceBytes, sealed.data(), key.bytes.data()) != 0) {
    sodium_memzero(password.data(), password.size());
    SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  return password;
}

}  // namespace plat
