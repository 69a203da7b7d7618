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
{7, "%1をオープンすることができません。"},
{39, "状態"},
{40, "詳細"},
{87, "転送ログ"},
{88, "日時"},
{93, "操作"},
{94, "対象"},
{116, "ﾛｸﾞﾌｧｲﾙ(*.log)|*.log|すべてのﾌｧｲﾙ|*.*||"},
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
