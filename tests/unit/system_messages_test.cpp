/*
 * Checks plat::SystemMessageText, which gives the Japanese text of a platform error code in code
 * page 932. Known codes are compared with UTF-8 texts converted to CP932. Every listed code must
 * have a nonempty, single-line, valid CP932 text ending in the Japanese full stop, and no two of
 * these codes may share a text, NERR_UseNotFound aside. Codes outside the table give an empty
 * string.
 */
#include "platform/system_messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/cp932.h"

namespace {
// A text that fails to convert becomes "<not CP932>", a marker no real message equals, so the
// check below catches bytes that are not CP932.
std::string Utf8(const std::string& cp932) { return plat::cp932::ToUtf8(cp932).value_or("<not CP932>"); }

TEST(SystemMessagesTest, KnownTexts) {
  struct Case {
    DWORD code;
    const char* utf8;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "指定されたファイルが見つかりません。"},
      {ERROR_ACCESS_DENIED, "アクセスが拒否されました。"},
      {ERROR_BAD_NETPATH, "ネットワーク パスが見つかりません。"},
      {ERROR_LOGON_FAILURE, "ユーザー名またはパスワードが正しくありません。"},
      {ERROR_NOT_CONNECTED, "このネットワーク接続は存在しません。"},
      {ERROR_TIMEOUT, "サーバーが時間内に応答しなかったため、この操作は終了しました。"},
      {ERROR_FILE_INVALID, "コピー中にコピー元のファイルが変更されました。"},
  };
  for (const Case& c : cases) {
    std::string text = plat::SystemMessageText(c.code);
    // The expected texts are written in UTF-8 and converted, so the comparison is on CP932 bytes,
    // the form SystemMessageText returns.
    EXPECT_EQ(text, *plat::cp932::FromUtf8(c.utf8)) << c.code;
  }
}

TEST(SystemMessagesTest, EveryPlatformCodeHasAText) {
  const DWORD codes[] = {
      ERROR_SUCCESS, ERROR_INVALID_FUNCTION, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
      ERROR_TOO_MANY_OPEN_FILES, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY,
      ERROR_INVALID_DATA, ERROR_OUTOFMEMORY, ERROR_NOT_SAME_DEVICE, ERROR_NO_MORE_FILES,
      ERROR_WRITE_PROTECT, ERROR_NOT_READY, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION,
      ERROR_HANDLE_EOF, ERROR_HANDLE_DISK_FULL, ERROR_NOT_SUPPORTED, ERROR_BAD_NETPATH,
      ERROR_NETWORK_BUSY, ERROR_DEV_NOT_EXIST, ERROR_UNEXP_NET_ERR, ERROR_NETNAME_DELETED,
      ERROR_NETWORK_ACCESS_DENIED, ERROR_BAD_NET_NAME, ERROR_FILE_EXISTS, ERROR_CANNOT_MAKE,
      ERROR_INVALID_PASSWORD, ERROR_INVALID_PARAMETER, ERROR_BROKEN_PIPE, ERROR_OPEN_FAILED,
      ERROR_BUFFER_OVERFLOW, ERROR_DISK_FULL, ERROR_CALL_NOT_IMPLEMENTED, ERROR_INSUFFICIENT_BUFFER,
      ERROR_INVALID_NAME, ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND, ERROR_DIR_NOT_EMPTY,
      ERROR_BAD_PATHNAME, ERROR_BUSY, ERROR_ALREADY_EXISTS, ERROR_FILENAME_EXCED_RANGE,
      ERROR_MORE_DATA, ERROR_NO_UNICODE_TRANSLATION, ERROR_CANT_RESOLVE_FILENAME,
      ERROR_SESSION_CREDENTIAL_CONFLICT, ERROR_CANCELLED, ERROR_CONNECTION_REFUSED,
      ERROR_LOGON_FAILURE, ERROR_ACCOUNT_RESTRICTION, ERROR_INVALID_LOGON_HOURS,
      ERROR_ACCOUNT_DISABLED, ERROR_NO_SUCH_USER, ERROR_BAD_USERNAME, ERROR_NOT_CONNECTED,
      ERROR_TIMEOUT, ERROR_FILE_INVALID, NERR_UseNotFound,
  };
  std::set<std::string> seen;
  for (DWORD code : codes) {
    std::string text = plat::SystemMessageText(code);
    ASSERT_FALSE(text.empty()) << code;
    std::string utf8 = Utf8(text);
    EXPECT_NE(utf8, "<not CP932>") << code;
    EXPECT_TRUE(utf8.ends_with("。")) << code << " " << utf8;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code;
    // NERR_UseNotFound is left out of the uniqueness check, so its text may equal another code's.
    if (code != NERR_UseNotFound) {
      EXPECT_TRUE(seen.insert(text).second) << "duplicate text " << utf8;
    }
  }
}

TEST(SystemMessagesTest, UnknownCodesHaveNoText) {
  // Codes outside the table, up to the largest DWORD, give an empty string rather than any
  // fallback text.
  for (DWORD code : {7u, 999u, 2251u, 0xFFFFFFFFu}) EXPECT_EQ(plat::SystemMessageText(code), "") << code;
}
}  // namespace
