// The console library's string table: resource id -> UTF-8 text. One entry per line, so that
// entries can be added anywhere; the order does not matter.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/cp932.h"
#include "platform/string_table.h"

namespace {
// One row of the string table: a numeric resource id and its UTF-8 text, held as a literal that
// lives for the whole program.
struct Entry {
  unsigned id;
  const char* text;
};

// Rows need not be sorted or grouped by id. Filter texts such as ids 1, 99 and 106 are returned as
// written, '|' separators included, and '%1' placeholders are left for the caller to fill.
const Entry kStrings[] = {
// clang-format off
{239, "KORV"},
{252, "ファイル自動転送"},
{7, "%1をオープンすることができません。"},
{8, "プロファイルの保存"},
{52, "名前"},
{53, "値"},
{123, "変更した設定内容をファイルに保存しますか？"},
{50001, "この文字列には使用できない文字が含まれています。"},
{73, "転送ファイル"},
{75, "転送元ディレクトリが指定されていません。"},
{76, "転送先ディレクトリが指定されていません。"},
{77, "サーバーから受信するフォルダを指定してください。"},
{84, "サーバーに送信するフォルダを指定してください。"},
{99, "転送ﾌﾟﾛﾌｧｲﾙ(*.ini)|*.ini|すべてのﾌｧｲﾙ|*.*||"},
{100, "転送元ディレクトリ"},
{101, "転送先ディレクトリ"},
{102, "転送ファイル"},
{103, "アイテムがある場合には変更することができません。"},
{104, "転送元ディレクトリ(サーバー)のファイルを受信します。"},
{105, "転送元ディレクトリ(ローカル)のファイルを送信します。"},
{106, "すべてのﾌｧｲﾙ|*.*||"},
{108, "転送するファイル名が指定されていません。"},
{109, "ファイル転送の設定"},
{110, "サブディレクトリ"},
{111, "対象"},
{112, "ログ情報"},
{113, "一般情報"},
{114, "ログを記録するディレクトリを指定してください。"},
{151, "転送プロファイルを開く"},
{152, "転送プロファイルを保存"},
{224, "更に設定を追加しますか？"},
{1, "ｻｰﾊﾞｰﾌﾟﾛﾌｧｲﾙ (*.txt)|*.txt|すべてのﾌｧｲﾙ |*.*||"},
{2, "対象サーバー"},
{3, "サーバー名"},
{4, "共有名"},
{5, "アカウント"},
{6, "パスワード"},
{10, "パスワードが正しくありません。再入力してください。\nパスワードは大文字と小文字が区別されます。"},
{12, "サーバー名が指定されていません。"},
{13, "共有が指定されていません。"},
{38, "%1は既に設定されています。"},
{148, "アイテムが選択されていません。"},
{150, "サーバーの編集"},
{155, "サーバープロファイルを開く"},
{156, "サーバープロファイルを保存"},
{231, "アイテムが一つも存在していません\nこのまま作業を終了しますか？"},
{50130, "「#」で始まるサーバー名は使用できません。"},
// clang-format on
};

// Built once on first call and never freed, so the returned reference stays valid even during
// static destruction.
const std::unordered_map<unsigned, const char*>& Table() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<unsigned, const char*>();
    for (const Entry& e : kStrings) t->emplace(e.id, e.text);  // first entry of an id wins
    return t;
  }();
  return *table;
}
}  // namespace

namespace plat {
// An unknown id gives an empty string, which the caller cannot tell apart from a row whose text is
// empty.
std::string LoadStringUtf8(unsigned id) {
  auto it = Table().find(id);
  return it == Table().end() ? std::string() : std::string(it->second);
}

std::string LoadString(unsigned id) {
  std::string utf8 = LoadStringUtf8(id);
  // Converts to code page 932; a failed conversion yields the same empty string as an unknown id,
  // so both cases look alike to callers.
  auto cp = cp932::FromUtf8(utf8);
  return cp ? *cp : std::string();
}
}  // namespace plat
