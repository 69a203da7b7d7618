// How inventory files without a byte-order mark are judged, over generated corpora: code page 932
// names whose bytes also form UTF-8 (two-character half-width katakana names after and before
// ASCII letters, kanji pairs, names built from common surnames, given names and department
// words), and UTF-8 whose only non-ASCII text is a sign or one letter. Prints the counts and
// whether each target is met.
//
//   encoding_bench [-v]      (-v: show the first files of each corpus read as UTF-8)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "database/inventory_encoding.h"
#include "platform/cp932.h"

namespace {
using inventory_encoding::Encoding;

std::string Inventory(const std::string& value) { return "[Catalog]\r\nName=" + value + "\r\nMemory=512\r\n"; }

// With -v, the first files of each corpus read as UTF-8 are shown.
bool g_verbose = false;

// What became of the files of one corpus.
struct Tally {
  long files = 0, asCp932 = 0, asCp932Told = 0, asUtf8 = 0;
  void Add(const std::string& bytes) {
    ++files;
    const auto judged = inventory_encoding::Judge(bytes);
    if (judged.encoding == Encoding::Utf8 && g_verbose && asUtf8 < 12) {
      const std::size_t at = bytes.find("Name=") + 5;
      const std::string value = bytes.substr(at, bytes.find('\r', at) - at);
      const auto cp932 = plat::cp932::ToUtf8(value);
      std::printf("    read as UTF-8: %s  (code page 932: %s)\n", value.c_str(), cp932 ? cp932->c_str() : "-");
    }
    if (judged.encoding == Encoding::Utf8) ++asUtf8;
    else if (judged.ambiguous) ++asCp932Told;
    else ++asCp932;
  }
};

// Structurally valid UTF-8 (lead and continuation bytes); the judgement checks the rest.
bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

std::vector<std::string> HalfWidthKatakana() {
  std::vector<std::string> out;
  for (char32_t cp = 0xFF66; cp <= 0xFF9F; ++cp) {
    // U+FF66-U+FF9F in UTF-8: EF BD A6-BF, EF BE 80-9F.
    const unsigned v = cp & 0xFFF;
    out.push_back(std::string{'\xEF', static_cast<char>(0x80 | (v >> 6)), static_cast<char>(0x80 | (v & 0x3F))});
  }
  return out;
}

std::string Cp932(const std::string& utf8) { return plat::cp932::FromUtf8(utf8).value_or(std::string()); }

void Print(const char* what, const Tally& t) {
  std::printf("  %-58s %8ld files: cp932 %8ld, cp932 told %7ld, utf-8 %6ld\n", what, t.files, t.asCp932,
              t.asCp932Told, t.asUtf8);
}

bool Target(const char* what, long count) {
  std::printf("target: %-70s %ld  %s\n", what, count, count == 0 ? "met" : "MISSED");
  return count == 0;
}
}  // namespace

int main(int argc, char** argv) {
  g_verbose = argc > 1 && std::string(argv[1]) == "-v";
  const auto start = std::chrono::steady_clock::now();
  bool met = true;
  const std::vector<std::string> kana = HalfWidthKatakana();

  // Code page 932: every file read as UTF-8 is misread (the note says UTF-8, not both readings).
  Tally after, before, lowerAfter, lowerBefore;
  for (const auto& a : kana) {
    for (const auto& b : kana) {
      for (const char* ascii : {"PC", "SV", "WS", "NB", "X", "PC1", "SRV-"}) {
        after.Add(Cp932(Inventory(ascii + a + b)));
        before.Add(Cp932(Inventory(a + b + ascii)));
      }
      lowerAfter.Add(Cp932(Inventory("pc" + a + b)));
      lowerBefore.Add(Cp932(Inventory(a + b + "pc")));
    }
  }

  // Kanji pairs: every double-byte character that is a CJK ideograph in code page 932, first
  // those whose bytes can begin a UTF-8 sequence (the others never make valid UTF-8), then any.
  std::vector<std::string> kanji, firstKanji;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      const auto utf8 = plat::cp932::ToUtf8(bytes);
      if (!utf8 || utf8->size() != 3) continue;
      const auto u0 = static_cast<unsigned char>((*utf8)[0]);
      if (u0 < 0xE3 || (u0 == 0xE3 && static_cast<unsigned char>((*utf8)[1]) < 0x90) || u0 == 0xEF) continue;
      kanji.push_back(bytes);
      if (lead >= 0xE0 && trail >= 0x80 && trail <= 0xBF) firstKanji.push_back(bytes);
    }
  }
  Tally pairs;
  long pairsChecked = 0;
  for (const auto& a : firstKanji) {
    for (const auto& b : kanji) {
      const std::string value = a + b;
      ++pairsChecked;
      if (!ValidUtf8(value + "\r")) continue;
      pairs.Add(Inventory(value));
    }
  }

  // Names as Japanese writers write them.
  const char* surnames[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤", "吉田", "山田",
                            "佐々木", "山口", "松本", "井上", "木村", "林", "斎藤", "清水", "山崎", "森", "池田", "橋本",
                            "阿部", "石川", "山下", "中島", "石井", "小川", "前田", "岡田", "長谷川", "藤田", "後藤",
                            "近藤", "村上", "遠藤", "青木", "坂本", "齋藤", "福田", "太田", "西村", "藤井", "金子",
                            "髙橋", "﨑山", "濵田", "渡邊", "邉見", "熊谷", "菅野", "澤田", "廣瀬", "瀧本"};
  const char* given[] = {"遙子", "熙子", "瑤子", "凜々", "凜", "遙", "瑤", "熙", "翔太", "大翔", "陽菜", "結衣",
                         "さくら", "美咲", "花子", "太郎", "一郎", "健太", "拓也", "直樹", "明美", "由美子", "恵子",
                         "洋子", "裕子", "真由美", "智子", "久美子", "愛", "葵", "蓮", "湊", "樹", "悠真", "凛",
                         "芽依", "莉子", "詩", "瑛太", "颯", "碧", "楓", "琴音", "澪", "雫", "燈", "巴", "竜也",
                         "龍之介", "彌生", "德子", "眞理", "ﾋﾛｼ", "ﾕｷ", "ﾏｷ", "ﾃｲ", "ﾅｶ", "ﾂｶｻ"};
  const char* words[] = {"総務部", "経理課", "営業部", "人事課", "開発部", "情報システム部", "製造課", "品質管理",
                         "東京本社", "大阪支店", "会議室", "ｼｽﾃﾑ課", "ﾃｽﾄ機", "資材課", "倉庫", "研究所",
                         "第2工場", "PC", "SV", "WS", "PC1", "ﾃｽﾄ", "ｻｰﾊﾞ", "ﾅｶ", "ﾃｲ"};
  // The same names in UTF-8: read as code page 932 they are misread.
  Tally names, utf8Names;
  const auto addName = [&](const std::string& name) {
    names.Add(Cp932(Inventory(name)));
    utf8Names.Add(Inventory(name));
  };
  for (const char* s : surnames) {
    for (const char* g : given) {
      for (const std::string& name : {std::string(s) + g, std::string(s) + " " + g, std::string(g)}) {
        addName(name);
        for (const char* w : words) {
          addName(std::string(w) + name);
          addName(name + w);
          addName(std::string(w) + " " + name);
        }
      }
    }
  }

  // UTF-8 whose only non-ASCII text is a sign or one letter, in the places such text takes.
  Tally signs;
  const char* cases[] = {"© 2024 Contoso", "µTorrent 3.5", "-5 °C", "£100", "¥1,000", "« Bureau »", "é", "Ω-Server",
                         "½ rack"};
  for (const char* c : cases) signs.Add(Inventory(c));
  std::vector<std::string> singles;
  for (char32_t cp = 0xA1; cp <= 0x17F; ++cp) singles.push_back(std::string{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))});
  for (char32_t cp = 0x391; cp <= 0x3C9; ++cp) singles.push_back(std::string{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))});
  for (const auto& x : singles) {
    for (const std::string& value : {x, x + " 2024", "5" + x, "5 " + x, x + "Server", "PC " + x, x + "-Server", "Rack " + x + " 2",
                                     "(" + x + ")", "Ab" + x, x + "1,000"}) {
      signs.Add(Inventory(value));
    }
  }

  std::printf("Inventory files judged without a byte-order mark (read as: code page 932, code page 932 with "
              "both readings told, UTF-8)\n");
  Print("cp932: two half-width katakana after ASCII (PCﾅｶ, PC1ﾂｶ)", after);
  Print("cp932: two half-width katakana before ASCII (ﾅｶPC)", before);
  Print("cp932: after lowercase ASCII (pcﾅｶ), not a target", lowerAfter);
  Print("cp932: before lowercase ASCII (ﾅｶpc), not a target", lowerBefore);
  std::printf("  cp932 kanji pairs: %ld pairs whose first kanji can begin UTF-8, %ld of them valid UTF-8\n", pairsChecked,
              pairs.files);
  Print("cp932: kanji pairs that are valid UTF-8 (遙子)", pairs);
  Print("cp932: surnames, given names, department words", names);
  Print("utf-8: the same names", utf8Names);
  Print("utf-8: only a sign or one letter beyond ASCII", signs);
  met &= Target("katakana names after ASCII letters read as UTF-8 (misread without a note)", after.asUtf8);
  met &= Target("katakana names before ASCII letters read as UTF-8 (misread without a note)", before.asUtf8);
  met &= Target("kanji pairs read as UTF-8 (misread without a note)", pairs.asUtf8);
  met &= Target("realistic names misread (read as UTF-8)", names.asUtf8);
  met &= Target("UTF-8 sign or one letter read as code page 932 without a note", signs.asCp932);
  met &= Target("UTF-8 names read as code page 932 without a note", utf8Names.asCp932);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  double load[3] = {0, 0, 0};
  std::ifstream("/proc/loadavg") >> load[0] >> load[1] >> load[2];
  std::printf("%.1f s, peak RSS %ld KiB, load %.2f %.2f %.2f on %ld cores\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss, load[0],
              load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
  return met ? 0 : 1;
}
