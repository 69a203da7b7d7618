// Japanese message texts of the Windows error codes in win_types.h.
#include "platform/system_messages.h"

#include <unordered_map>

#include "platform/cp932.h"

namespace plat {
namespace {
// One row of the message table: a Windows error code and its text, kept as UTF-8 source text until
// Table converts it.
struct Message {
  DWORD code;
  const char* text;  // UTF-8
};

// Order does not matter: rows are found by code through Table. The codes come from win_types.h, so
// each is looked up as a number, not by position.
const Message kMessages[] = {
// clang-format off
{ERROR_SUCCESS, "この操作を正しく終了しました。"},
{ERROR_INVALID_FUNCTION, "ファンクションが間違っています。"},
{ERROR_FILE_NOT_FOUND, "指定されたファイルが見つかりません。"},
{ERROR_PATH_NOT_FOUND, "指定されたパスが見つかりません。"},
{ERROR_TOO_MANY_OPEN_FILES, "システムはファイルを開くことができません。"},
{ERROR_ACCESS_DENIED, "アクセスが拒否されました。"},
{ERROR_INVALID_HANDLE, "ハンドルが無効です。"},
{ERROR_NOT_ENOUGH_MEMORY, "このコマンドを実行するのに十分な記憶域がありません。"},
{ERROR_INVALID_DATA, "データが無効です。"},
{ERROR_OUTOFMEMORY, "この操作を完了するのに十分な記憶域がありません。"},
{ERROR_NOT_SAME_DEVICE, "システムはファイルを別のディスク ドライブに移動できません。"},
{ERROR_NO_MORE_FILES, "これ以上ファイルがありません。"},
{ERROR_WRITE_PROTECT, "メディアは書き込み禁止になっています。"},
{ERROR_NOT_READY, "デバイスの準備ができていません。"},
{ERROR_SHARING_VIOLATION, "プロセスはファイルにアクセスできません。別のプロセスが使用中です。"},
{ERROR_LOCK_VIOLATION, "プロセスはファイルにアクセスできません。別のプロセスがファイルの一部をロックしています。"},
{ERROR_HANDLE_EOF, "ファイルの終わりに到達しました。"},
{ERROR_HANDLE_DISK_FULL, "ディスクがいっぱいです。"},
{ERROR_NOT_SUPPORTED, "この要求はサポートされていません。"},
{ERROR_BAD_NETPATH, "ネットワーク パスが見つかりません。"},
{ERROR_NETWORK_BUSY, "ネットワークがビジーです。"},
{ERROR_DEV_NOT_EXIST, "指定されたネットワーク リソースまたはデバイスは利用できません。"},
{ERROR_UNEXP_NET_ERR, "予期しないネットワーク エラーが発生しました。"},
{ERROR_NETNAME_DELETED, "指定されたネットワーク名は利用できません。"},
{ERROR_NETWORK_ACCESS_DENIED, "ネットワーク アクセスは拒否されました。"},
{ERROR_BAD_NET_NAME, "ネットワーク名が見つかりません。"},
{ERROR_FILE_EXISTS, "ファイルが存在します。"},
{ERROR_CANNOT_MAKE, "ディレクトリまたはファイルを作成できません。"},
{ERROR_INVALID_PASSWORD, "指定されたネットワーク パスワードが間違っています。"},
{ERROR_INVALID_PARAMETER, "パラメーターが間違っています。"},
{ERROR_BROKEN_PIPE, "パイプは終了しました。"},
{ERROR_OPEN_FAILED, "システムは指定されたデバイスまたはファイルを開くことができません。"},
{ERROR_BUFFER_OVERFLOW, "ファイル名が長すぎます。"},
{ERROR_DISK_FULL, "ディスクに十分な空き領域がありません。"},
{ERROR_CALL_NOT_IMPLEMENTED, "この関数はこのシステムではサポートされていません。"},
{ERROR_INSUFFICIENT_BUFFER, "システム コールに渡されるデータ領域が小さすぎます。"},
{ERROR_INVALID_NAME, "ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。"},
{ERROR_MOD_NOT_FOUND, "指定されたモジュールが見つかりません。"},
{ERROR_PROC_NOT_FOUND, "指定されたプロシージャが見つかりません。"},
{ERROR_DIR_NOT_EMPTY, "ディレクトリが空ではありません。"},
{ERROR_BAD_PATHNAME, "指定されたパスは無効です。"},
{ERROR_BUSY, "要求したリソースは使用中です。"},
{ERROR_ALREADY_EXISTS, "既に存在するファイルを作成することはできません。"},
{ERROR_FILENAME_EXCED_RANGE, "ファイル名または拡張子が長すぎます。"},
{ERROR_BAD_FILE_TYPE, "通常のファイルではありません。"},
{ERROR_FILE_TOO_LARGE, "ファイル サイズが制限値を超えているため、操作を完了できませんでした。"},
{ERROR_MORE_DATA, "データがさらにあります。"},
{ERROR_FILE_INVALID, "コピー中にコピー元のファイルが変更されました。"},
{ERROR_NO_UNICODE_TRANSLATION, "ターゲットのマルチバイト コード ページにユニコード文字のマッピングが存在しません。"},
{ERROR_CANT_RESOLVE_FILENAME, "ファイルの名前を解決できませんでした。"},
{ERROR_SESSION_CREDENTIAL_CONFLICT, "同じユーザーによる、サーバーまたは共有リソースへの複数のユーザー名での複数の接続は許可されません。サーバーまたは共有リソースへの以前の接続をすべて切断してから、再試行してください。"},
{ERROR_CANCELLED, "操作はユーザーによって取り消されました。"},
{ERROR_CONNECTION_REFUSED, "リモート コンピューターによりネットワーク接続が拒否されました。"},
{ERROR_LOGON_FAILURE, "ユーザー名またはパスワードが正しくありません。"},
{ERROR_ACCOUNT_RESTRICTION, "アカウントの制限により、このユーザーはサインインできません。"},
{ERROR_INVALID_LOGON_HOURS, "アカウントのログオン時間の制限により、現在はサインインできません。"},
{ERROR_ACCOUNT_DISABLED, "このユーザーのアカウントは現在無効になっているため、サインインできません。"},
{ERROR_NO_SUCH_USER, "指定されたユーザーは存在しません。"},
{ERROR_BAD_USERNAME, "指定されたユーザー名は無効です。"},
{ERROR_NOT_CONNECTED, "このネットワーク接続は存在しません。"},
{ERROR_TIMEOUT, "サーバーが時間内に応答しなかったため、この操作は終了しました。"},
{ERROR_DECRYPTION_FAILED, "保存されたパスワードをこのユーザーで復号できません。パスワードを入力し直してください。"},
// clang-format on
};

// Built once, on the first call, from kMessages; C++ runs the static initialiser only once even
// when threads call at the same time. The map is never deleted, so the returned reference stays
// valid until the process ends.
const std::unordered_map<DWORD, std::string>& Table() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<DWORD, std::string>();
    for (const Message& m : kMessages) {
      // A text that has no CP932 form is stored as an empty string, so SystemMessageText returns
      // "" for it just as for an unknown code, and FormatSystemError then adds no line break.
      auto cp = cp932::FromUtf8(m.text);
      // emplace keeps the first row when a code appears twice; a later row with the same code is
      // ignored.
      t->emplace(m.code, cp ? *cp : std::string());
    }
    return t;
  }();
  return *table;
}
}  // namespace

// Both calls to Table() return the same map, so comparing the iterator with its end() is valid; an
// unknown code gives "".
std::string SystemMessageText(DWORD code) {
  auto it = Table().find(code);
  return it == Table().end() ? std::string() : it->second;
}
}  // namespace plat
