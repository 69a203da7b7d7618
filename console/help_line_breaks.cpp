#include "console/help_line_breaks.h"

#include <cctype>
#include <string>

#include <wx/filesys.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlfilt.h>
#include <wx/stream.h>
#include <wx/html/htmlproc.h>
#include <wx/html/htmlwin.h>
#include <wx/html/htmprint.h>
#include <wx/html/m_templ.h>
#include <wx/html/winpars.h>

namespace {

// The next code point of UTF-8 text at pos (advanced past it); a stray byte stands for itself.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  int length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 1;
  if (pos + length > text.size()) length = 1;
  char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
  for (int i = 1; i < length; ++i) c = (c << 6) | (byte(pos + i) & 0x3F);
  pos += length;
  return c;
}

bool IsJapanese(char32_t c) {
  return (c > 0x3000 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF01 && c <= 0xFF9F);
}

bool Among(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// Characters a line does not start with, and those it does not end with.
constexpr std::u32string_view kNoBreakBefore =
    U"、。，．・：；？！゛゜ヽヾゝゞ々〻ー〜～゠」』）］｝〕〉》】〙〗〟｠"
    U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿｧｨｩｪｫｬｭｮｯｰ";
constexpr std::u32string_view kNoBreakAfter = U"「『（［｛〔〈《【〘〖〝｟";

bool BreakAllowed(char32_t before, char32_t after) {
  return IsJapanese(before) && IsJapanese(after) && !Among(after, kNoBreakBefore) && !Among(before, kNoBreakAfter);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Tags within a line of text: the text on either side of them is one run.
bool IsInlineTag(std::string_view tag) {
  size_t start = tag.size() > 1 && tag[1] == '/' ? 2 : 1;
  size_t end = start;
  while (end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[end]))) ++end;
  std::string name;
  for (size_t i = start; i < end; ++i) name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i])));
  for (std::string_view inlineName : {"a", "b", "i", "u", "em", "strong", "span", "code", "font", "tt", "small",
                                      "big", "sub", "sup", "wbr"})
    if (name == inlineName) return true;
  return false;
}

// The length of the markup at pos ('<'): a comment to its end, a tag to its '>' outside quotes.
size_t MarkupLength(std::string_view page, size_t pos) {
  if (page.substr(pos, 4) == "<!--") {
    const size_t end = page.find("-->", pos + 4);
    return end == std::string_view::npos ? page.size() - pos : end + 3 - pos;
  }
  char quote = 0;
  for (size_t i = pos + 1; i < page.size(); ++i) {
    if (quote) {
      if (page[i] == quote) quote = 0;
    } else if (page[i] == '"' || page[i] == '\'') {
      quote = page[i];
    } else if (page[i] == '>') {
      return i + 1 - pos;
    }
  }
  return page.size() - pos;
}

}  // namespace

std::string AddHelpLineBreaks(std::string_view page) {
  std::string out;
  out.reserve(page.size() * 2);
  bool inBody = false;
  char32_t previous = 0;  // the last character of the current run of text, 0 after a block's edge
  size_t pos = 0;
  while (pos < page.size()) {
    if (page[pos] == '<') {
      const std::string_view markup = page.substr(pos, MarkupLength(page, pos));
      std::string lower(markup.substr(0, 6));
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.rfind("<body", 0) == 0) inBody = true;
      if (!IsInlineTag(markup)) previous = 0;
      out += markup;
      pos += markup.size();
      continue;
    }
    if (IsBlank(page[pos])) {
      size_t end = pos;
      while (end < page.size() && IsBlank(page[end])) ++end;
      size_t next = end;
      // A blank after 、 or 。 before more Japanese text was only there to let the line break.
      if (inBody && (previous == U'、' || previous == U'。') && end < page.size() && page[end] != '<' &&
          IsJapanese(NextCodePoint(page, next))) {
        pos = end;
        continue;
      }
      out.append(page.substr(pos, end - pos));
      pos = end;
      previous = 0;
      continue;
    }
    const size_t start = pos;
    const char32_t c = NextCodePoint(page, pos);
    if (inBody && BreakAllowed(previous, c)) out += "<wbr>";
    out.append(page.substr(start, pos - start));
    previous = c;
  }
  return out;
}

namespace {
class LineBreakProcessor : public wxHtmlProcessor {
 public:
  wxString Process(const wxString& text) const override {
    const wxScopedCharBuffer utf8 = text.ToUTF8();
    return wxString::FromUTF8(AddHelpLineBreaks(std::string_view(utf8.data(), utf8.length())));
  }
};

// Printing reads the page afresh, past the window's processors: the pages of a help book (a zip
// named *.htb, its pages in UTF-8) are read with the breaks put in.
class HelpBookPrintFilter : public wxHtmlFilter {
 public:
  bool CanRead(const wxFSFile& file) const override {
    return file.GetMimeType() == "text/html" && file.GetLocation().Lower().Contains(".htb#zip:");
  }
  wxString ReadFile(const wxFSFile& file) const override {
    std::string page;
    char buffer[4096];
    wxInputStream* in = file.GetStream();
    while (in != nullptr && in->Read(buffer, sizeof buffer).LastRead() > 0) page.append(buffer, in->LastRead());
    return wxString::FromUTF8(AddHelpLineBreaks(page));
  }
};

// A cell of no size before which the line may break. A cell of no size is otherwise taken for one
// that only changes the state (a font, a colour), before which no line breaks.
class LineBreakCell : public wxHtmlCell {
 public:
  LineBreakCell() {
    m_Width = 0;
    m_Height = 0;
    m_Descent = 0;
  }
  bool IsLinebreakAllowed() const override { return true; }
};

TAG_HANDLER_BEGIN(HELP_WBR, "WBR")
  TAG_HANDLER_CONSTR(HELP_WBR) {}

  TAG_HANDLER_PROC(WXUNUSED(tag)) {
    m_WParser->GetContainer()->InsertCell(new LineBreakCell);
    return false;
  }
TAG_HANDLER_END(HELP_WBR)

// The <wbr> handler for the parsers made from now on (those of printing). Not a module of the
// toolkit's class table: the library and a program linking its parts may share one process.
class LineBreakTags : public wxHtmlTagsModule {
 public:
  void FillHandlersTable(wxHtmlWinParser* parser) override { parser->AddTagHandler(new wxHTML_Handler_HELP_WBR); }
};
}  // namespace

void BreakHelpLines(wxHtmlWindow& window) {
  window.AddProcessor(new LineBreakProcessor);
  window.GetParser()->AddTagHandler(new wxHTML_Handler_HELP_WBR);
  static bool registered = false;
  if (registered) return;
  registered = true;
  wxHtmlWinParser::AddModule(new LineBreakTags);       // kept to the end of the process
  wxHtmlPrintout::AddFilter(new HelpBookPrintFilter);  // the printouts own it
}
