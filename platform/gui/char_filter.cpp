/*
 * Filters typed characters through an inner wxTextValidator's rules but lets Alt and Ctrl keys
 * pass on. Validate first hands the inner validator this validator's window.
 */
#include "platform/gui/char_filter.h"

#include <wx/event.h>

namespace plat::gui {

CharFilter::CharFilter(long style, const wxString& includes) : m_rules(style) {
  if (!includes.empty()) m_rules.SetCharIncludes(includes);
  Bind(wxEVT_CHAR, &CharFilter::OnChar, this);
}

// The copy binds its own handler, because the handler bound in the original belongs to that
// object.
CharFilter::CharFilter(const CharFilter& other) : wxValidator(), m_rules(other.m_rules) {
  SetWindow(other.GetWindow());
  Bind(wxEVT_CHAR, &CharFilter::OnChar, this);
}

bool CharFilter::Validate(wxWindow* parent) {
  m_rules.SetWindow(GetWindow());
  return m_rules.Validate(parent);
}

void CharFilter::OnChar(wxKeyEvent& event) {
  // The event is skipped by default, so every key passes unless the last line drops it. IsValid
  // returns an empty string for an allowed character.
  event.Skip();
  if (event.AltDown() || event.ControlDown()) return;
  const int key = event.GetUnicodeKey();
  // Control characters, Delete and keys with no Unicode value are never filtered.
  if (key == WXK_NONE || key < WXK_SPACE || key == WXK_DELETE) return;
  if (m_rules.IsValid(wxString(static_cast<wxUniChar>(key))).empty()) return;
  event.Skip(false);  // the character is dropped
}

}  // namespace plat::gui
