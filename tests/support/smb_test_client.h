#pragma once
// A second client of the test servers, on libsmbclient in the test's own process: it opens a file
// of a share as another program would (for writing, sharing reading and writing with others, as
// libsmbclient's default open does) and holds it while the test runs a copy beside it. One thread.
#include <fcntl.h>
#include <libsmbclient.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/samba_fixture.h"

namespace smbtest {

class SecondClient {
 public:
  SecondClient() {
    ctx_ = smbc_new_context();
    if (!ctx_) return;
    smbc_setDebug(ctx_, 0);
    smbc_setOptionDebugToStderr(ctx_, 1);
    smbc_setOptionUseKerberos(ctx_, 0);
    smbc_setOptionFallbackAfterKerberos(ctx_, 1);
    smbc_setOptionNoAutoAnonymousLogin(ctx_, 1);
    smbc_setFunctionAuthDataWithContext(ctx_, Auth);
    if (!smbc_init_context(ctx_)) {
      smbc_free_context(ctx_, 0);
      ctx_ = nullptr;
    }
  }
  ~SecondClient() {
    Close();
    if (ctx_) smbc_free_context(ctx_, 1);
  }
  SecondClient(const SecondClient&) = delete;
  SecondClient& operator=(const SecondClient&) = delete;

  bool ok() const { return ctx_ != nullptr; }
  // "smb://server/share/folder/name" (ASCII names).
  static std::string Url(const std::string& server, const std::string& share, const std::string& path) {
    return "smb://" + server + "/" + share + "/" + path;
  }
  // Opens url for writing; 0 or the errno of the refusal (EBUSY: another client's handle refuses
  // writers).
  int OpenForWriting(const std::string& url) {
    Close();
    errno = 0;
    file_ = smbc_getFunctionOpen(ctx_)(ctx_, url.c_str(), O_WRONLY, 0);
    return file_ ? 0 : (errno != 0 ? errno : EIO);
  }
  bool WriteAt(off_t offset, const std::string& data) {
    if (!file_ || smbc_getFunctionLseek(ctx_)(ctx_, file_, offset, SEEK_SET) < 0) return false;
    return smbc_getFunctionWrite(ctx_)(ctx_, file_, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  }
  void Close() {
    if (file_) smbc_getFunctionClose(ctx_)(ctx_, file_);
    file_ = nullptr;
  }

 private:
  static void Auth(SMBCCTX*, const char*, const char*, char*, int, char* user, int userLen, char* password,
                   int passwordLen) {
    std::strncpy(user, sambatest::kUser, static_cast<std::size_t>(userLen) - 1);
    std::strncpy(password, sambatest::kPassword, static_cast<std::size_t>(passwordLen) - 1);
  }
  SMBCCTX* ctx_ = nullptr;
  SMBCFILE* file_ = nullptr;
};

}  // namespace smbtest
