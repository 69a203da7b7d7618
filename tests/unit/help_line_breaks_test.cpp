// The help pages' line breaks: where a <wbr> goes between Japanese characters, the blanks after
// 、 and 。 that go, and what is left as it stands.
#include <gtest/gtest.h>

#include <string>

#include "console/help_line_breaks.h"

namespace {

struct BreakCase {
  const char* what;
  std::string body;      // the body's content as written
  std::string expected;  // as shown
};

TEST(HelpLineBreaks, BreaksBetweenJapaneseCharactersButNotAtTheKinsokuPlaces) {
  const BreakCase cases[] = {
      {"between characters", "<p>転送します</p>", "<p>転<wbr>送<wbr>し<wbr>ま<wbr>す</p>"},
      {"not before 、 。 ー or small kana, not after 「",
       "「ちょっとコーヒー」を、はい。", "「ちょっ<wbr>と<wbr>コー<wbr>ヒー」<wbr>を、<wbr>は<wbr>い。"},
      {"not after （ nor before ）", "（赤）", "（赤）"},
      {"Latin letters, digits and blanks are left to the window", "ODBC データ 1回", "ODBC デー<wbr>タ 1回"},
      {"the blank after 、 or 。 before Japanese text goes", "は、 ネ。  次", "は、<wbr>ネ。<wbr>次"},
      {"a blank after 、 before other text or a tag stays", "、 ODBC。 </p>", "、 ODBC。 </p>"},
      {"through inline tags", "は<b>ファイル</b>を", "は<b><wbr>ファ<wbr>イ<wbr>ル</b><wbr>を"},
      {"not from one block to the next", "<li>開く</li><li>保存</li>", "<li>開<wbr>く</li><li>保<wbr>存</li>"},
      {"tags, attributes and comments as they stand",
       "<!-- 概要 > 説明 --><a name=\"転送\" title='a>転送'>中止</a>",
       "<!-- 概要 > 説明 --><a name=\"転送\" title='a>転送'>中<wbr>止</a>"},
      {"an entity is not Japanese", "転&amp;送", "転&amp;送"},
  };
  for (const BreakCase& c : cases) {
    EXPECT_EQ(AddHelpLineBreaks("<body>" + c.body), "<body>" + c.expected) << c.what;
  }
}

TEST(HelpLineBreaks, TheHeadAndItsTitleStayAsTheyAre) {
  const std::string head = "<html><head><meta charset=\"utf-8\"><title>ファイルの転送、 中止</title></head>";
  EXPECT_EQ(AddHelpLineBreaks(head + "<body><h2>中止</h2></body></html>"),
            head + "<body><h2>中<wbr>止</h2></body></html>");
}

TEST(HelpLineBreaks, TextThatIsNotWellFormedIsCopiedWhole) {
  // A tag left open and a cut character: nothing lost, nothing read past the end.
  EXPECT_EQ(AddHelpLineBreaks("<body>転送<a href=\"x"), "<body>転<wbr>送<a href=\"x");
  const std::string cut = "<body>転\xE9\x80";
  EXPECT_EQ(AddHelpLineBreaks(cut), cut);
}
}  // namespace
