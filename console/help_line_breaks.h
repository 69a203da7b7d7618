#pragma once
// Line breaks in the help book's Japanese pages. The help window's HTML breaks lines only at
// blanks, and Japanese text has none, so a paragraph would be one word wider than the window:
// the help window rewrites each page as it shows it with a <wbr> (a place where a line may break,
// without a blank) between two Japanese characters of the body's text. The book itself stays as
// it is written, so the help window's search finds its words whole.
#include <string>
#include <string_view>

class wxHtmlWindow;

// The page (UTF-8 HTML) with a <wbr> between two Japanese characters of the body's text where a
// line may break (never before closing punctuation, small kana or the long vowel mark, nor after
// an opening bracket), and without a blank after 、 or 。 before more Japanese text. Tags,
// attributes, comments and the head stay as they are.
std::string AddHelpLineBreaks(std::string_view page);

// Has the window show its pages with those breaks, and the pages of a help book print with them.
void BreakHelpLines(wxHtmlWindow& window);
