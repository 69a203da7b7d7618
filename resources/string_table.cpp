// The console library's string table: resource id -> UTF-8 text. One entry per line, so that
// entries can be added anywhere; the order does not matter.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/cp932.h"
#include "platform/string_table.h"

namespace {
struct Entry {
  unsigned id;
  const char* text;
};

const Entry kStrings[] = {
// clang-format off
{239, "KORV"},
{252, "ファイル自動転送"},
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
{3, "サーバー名"},
{4, "共有名"},
{39, "状態"},
{40, "詳細"},
{46, "状況"},
{67, "空き容量"},
{68, "総容量"},
{69, "サイズ"},
{70, "転送速度"},
{71, "成功"},
{72, "所要秒数"},
{79, "転送先フォルダ"},
{80, "転送元フォルダ"},
{85, "失敗"},
{115, "スキップ"},
{118, "処理を停止中..."},
{125, "開始日時"},
{126, "終了日時"},
{127, "(%1!d!/%2!d!)"},
{138, "ファイルの送信中..."},
{139, "ファイルの受信中..."},
{140, "サーバーと接続中..."},
{144, "%1に実行"},
{171, "インデックスの確認中..."},
{172, "ファイル数の確認中..."},
{173, "データベースの作成中..."},
{181, "KORV"},
{182, "Database Console"},
{185, "実行中はソートすることができません。"},
{236, "操作を中止しますか？"},
// clang-format on
};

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
std::string LoadStringUtf8(unsigned id) {
  auto it = Table().find(id);
  return it == Table().end() ? std::string() : std::string(it->second);
}

std::string LoadString(unsigned id) {
  std::string utf8 = LoadStringUtf8(id);
  auto cp = cp932::FromUtf8(utf8);
  return cp ? *cp : std::string();
}
}  // namespace plat
