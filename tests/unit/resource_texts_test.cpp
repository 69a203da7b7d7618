// The texts that windows take from the resource tables: every named string id and every dialog
// text is there, once, and every lookup the windows make by name finds its text.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "tests/support/test_env.h"

namespace {
std::string Source(const std::string& relative) {
  return testenv::ReadFileBytes(std::string(VARNEL_SOURCE_DIR) + "/" + relative);
}

// Every name of resources/resource_ids.h with its value.
const std::map<std::string, long>& ResourceNames() {
  static const std::map<std::string, long> names = [] {
    std::map<std::string, long> out;
    const std::string header = Source("resources/resource_ids.h");
    const std::regex definition(R"(\b(ID[A-Z0-9_]+) = (0x[0-9A-Fa-f]+|\d+))");
    for (std::sregex_iterator it(header.begin(), header.end(), definition), end; it != end; ++it)
      out[(*it)[1].str()] = std::stol((*it)[2].str(), nullptr, 0);
    return out;
  }();
  return names;
}

// The value of "NAME" or "NAME + n"; -1 for a name the header does not define.
long ValueOf(const std::string& expression) {
  std::smatch m;
  if (!std::regex_match(expression, m, std::regex(R"((\w+)(?: \+ (\d+))?)"))) return -1;
  auto it = ResourceNames().find(m[1].str());
  if (it == ResourceNames().end()) return -1;
  return it->second + (m[2].matched ? std::stol(m[2].str()) : 0);
}

// A C string literal's text with its escapes (\n, \", \\) resolved.
std::string Unescape(const std::string& literal) {
  std::string out;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] == '\\' && i + 1 < literal.size()) {
      ++i;
      out += literal[i] == 'n' ? '\n' : literal[i];
    } else {
      out += literal[i];
    }
  }
  return out;
}

TEST(ResourceTextsTest, EveryNamedStringIdHasATextInCodePage932) {
  int named = 0;
  for (const auto& [name, value] : ResourceNames()) {
    if (name.rfind("IDS_", 0) != 0) continue;
    ++named;
    EXPECT_FALSE(plat::LoadString(static_cast<unsigned>(value)).empty()) << name << " = " << value;
  }
  EXPECT_GT(named, 0);
}

// Each entry is found under its key with its own text: no key is entered twice (the second would
// be dead text), none is empty, and each text can be shown in code page 932 as well.
TEST(ResourceTextsTest, EveryDialogTextEntryIsFoundUnderItsKey) {
  const std::string source = Source("resources/dialog_texts.cpp");
  ASSERT_FALSE(source.empty());
  const std::regex entry(R"re(\n\{(\w+), (\w+(?: \+ \d+)?), "((?:[^"\\]|\\.)*)"\},)re");
  std::set<std::pair<long, long>> keys;
  int count = 0;
  for (std::sregex_iterator it(source.begin(), source.end(), entry), end; it != end; ++it, ++count) {
    const std::string dialogName = (*it)[1].str(), controlName = (*it)[2].str();
    const std::string text = Unescape((*it)[3].str());
    const long dialog = ValueOf(dialogName), control = ValueOf(controlName);
    SCOPED_TRACE(dialogName + ", " + controlName);
    ASSERT_NE(dialog, -1);
    ASSERT_NE(control, -1);
    EXPECT_TRUE(keys.insert({dialog, control}).second) << "entered twice";
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(plat::DialogText(static_cast<int>(dialog), static_cast<int>(control)), text);
    EXPECT_TRUE(plat::cp932::FromUtf8(text).has_value());
  }
  EXPECT_GT(count, 0);
}

// A lookup the windows make with names finds a text: DialogText(IDD_..., ID...), a file's own
// Text(IDD_..., ID...), and Text(ID...) in a file whose Text(control) reads one dialog. An IDT_ key
// the code uses belongs to at least one entry.
TEST(ResourceTextsTest, EveryDialogTextTheWindowsNameIsThere) {
  const std::string table = Source("resources/dialog_texts.cpp");
  const std::regex lookup(R"(\bText\((IDD_\w+), (ID\w+)\))");
  const std::regex fileDialog(R"(DialogText\((IDD_\w+), control\))");
  const std::regex lookupInFileDialog(R"(\bText\((ID\w+)\))");
  const std::regex labelKey(R"(\bIDT_[A-Z0-9_]+\b)");
  int lookups = 0;
  for (const char* folder : {"console", "wizards", "platform/gui", "profiles", "transfer", "database"}) {
    for (const auto& file : std::filesystem::directory_iterator(std::string(VARNEL_SOURCE_DIR) + "/" + folder)) {
      if (file.path().extension() != ".cpp") continue;
      const std::string code = testenv::ReadFileBytes(file.path().string());
      const auto expectText = [&file](long dialog, long control, const std::string& call) {
        EXPECT_STRNE(plat::DialogText(static_cast<int>(dialog), static_cast<int>(control)), "")
            << file.path().filename() << ": " << call;
      };
      for (std::sregex_iterator it(code.begin(), code.end(), lookup), end; it != end; ++it, ++lookups)
        expectText(ValueOf((*it)[1].str()), ValueOf((*it)[2].str()), (*it)[0].str());
      std::smatch own;
      if (std::regex_search(code, own, fileDialog)) {
        const long dialog = ValueOf(own[1].str());
        for (std::sregex_iterator it(code.begin(), code.end(), lookupInFileDialog), end; it != end; ++it, ++lookups)
          expectText(dialog, ValueOf((*it)[1].str()), (*it)[0].str());
      }
      for (std::sregex_iterator it(code.begin(), code.end(), labelKey), end; it != end; ++it)
        EXPECT_NE(table.find(", " + (*it)[0].str() + ", \""), std::string::npos)
            << file.path().filename() << ": no entry holds " << (*it)[0].str();
    }
  }
  EXPECT_GT(lookups, 0);
}

TEST(ResourceTextsTest, ATemplateWithoutATextOfItsOwnTakesTheSharedOne) {
  struct Case {
    int dialog, control;
    const char* text;
  };
  const Case cases[] = {
      {IDD_WIZ_TASK_WELCOME, IDC_NEW, "新規にプロファイルを作成(&C)"},
      {IDD_WIZ_SRV_DEST, IDC_NEW, "接続用のプロファイルを新規に作成する(C)"},  // its own
      {IDD_WIZ_SRV_DEST, IDC_EXISTING, "既存のプロファイルを使用(&O)"},
      {IDD_HIDE_WINDOW, IDOK, "OK"},
      {IDD_DELETE_ITEMS, IDOK, "削除(&D)"},  // its own
      {IDD_DELETE_ITEMS, IDCANCEL, "ｷｬﾝｾﾙ"},
      {IDD_WIZ_TASK_WEEK, IDT_START_LABEL, "開始時刻(&T):"},
      {IDD_HIDE_WINDOW, IDT_NOTE, ""},  // neither its own nor a shared one
      {12345, IDOK, "OK"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(plat::DialogText(c.dialog, c.control), c.text) << c.dialog << ", " << c.control;
}
}  // namespace
