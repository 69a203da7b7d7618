/*
 * Provides a fixed 9-point dialog font and sets it on a window and its children. It also re-wraps
 * a static text's label to a pixel width, breaking English words at spaces and keeping closing
 * Japanese punctuation off the start of a line.
 */
#include "platform/gui/dialog_font.h"

#include <wx/stattext.h>
#include <wx/window.h>

namespace plat::gui {
wxFont DialogFont() {
  return wxFont(wxFontInfo(9).FaceName("IPAPGothic"));
}

namespace {
void SetTree(wxWindow* window, const wxFont& font) {
  window->SetFont(font);
  for (wxWindow* child : window->GetChildren()) {
    // Recursion stops at top-level children, so owned dialogs keep their own fonts.
    if (!child->IsTopLevel()) SetTree(child, font);
  }
}
}  // namespace

void ApplyDialogFont(wxWindow* window) {
  if (window) SetTree(window, DialogFont());
}

namespace {
bool IsWordChar(wxUniChar c) { return c.IsAscii() && (wxIsalnum(c) || c == '_'); }
bool StaysOnLine(wxUniChar c) {
  static const wxString kClosing = wxString::FromUTF8("、。，．）」』！？");
  return kClosing.Find(c) != wxNOT_FOUND;
}
}  // namespace

void WrapText(wxStaticText* text, int width) {
  if (!text || width <= 0) return;
  const wxString source = text->GetLabel();
  wxString out, line;
  for (wxString::const_iterator it = source.begin(); it != source.end(); ++it) {
    const wxUniChar c = *it;
    if (c == '\n') {
      out += line + '\n';
      line.clear();
      continue;
    }
    const wxString candidate = line + c;
    // The first character of a line is always taken, even when wider than the width.
    if (line.empty() || text->GetTextExtent(candidate).x <= width) {
      line = candidate;
      continue;
    }
    const size_t blank = line.rfind(' ');
    // Between two ASCII word characters the line breaks at its last space. Example: "open the fi"
    // followed by an overflowing 'l' gives "open the" and a new line "fil".
    if (IsWordChar(c) && IsWordChar(line.Last()) && blank != wxString::npos && blank > 0) {
      out += line.substr(0, blank) + '\n';
      line = line.substr(blank + 1) + c;
    } else if (StaysOnLine(c) && line.length() > 1) {
      out += line.substr(0, line.length() - 1) + '\n';
      line = line.Last() + wxString(c);
    } else {
      out += line + '\n';
      // A space at the break is dropped instead of starting the new line.
      line = c == ' ' ? wxString() : wxString(c);
    }
  }
  out += line;
  text->SetLabel(out);
}
}  // namespace plat::gui
