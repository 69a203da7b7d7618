#include "platform/gui/wx_text.h"

#include "platform/cp932.h"

namespace plat::gui {
wxString ToWx(const std::string& cp932) { return wxString::FromUTF8(cp932::ToUtf8Lossy(cp932)); }

std::optional<std::string> FromWx(const wxString& text) {
  return cp932::FromUtf8(std::string(text.utf8_str()));
}
}  // namespace plat::gui
