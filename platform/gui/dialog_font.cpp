#include "platform/gui/dialog_font.h"

#include <wx/window.h>

namespace plat::gui {
wxFont DialogFont() {
  return wxFont(wxFontInfo(9).FaceName("IPAPGothic"));
}

namespace {
void SetTree(wxWindow* window, const wxFont& font) {
  window->SetFont(font);
  for (wxWindow* child : window->GetChildren()) {
    if (!child->IsTopLevel()) SetTree(child, font);
  }
}
}  // namespace

void ApplyDialogFont(wxWindow* window) {
  if (window) SetTree(window, DialogFont());
}
}  // namespace plat::gui
