#pragma once
// The one place where CP932 text meets wxString.
#include <optional>
#include <string>

#include <wx/string.h>

namespace plat::gui {
wxString ToWx(const std::string& cp932);
// nullopt when the text holds a character that code page 932 cannot represent.
std::optional<std::string> FromWx(const wxString& text);
}  // namespace plat::gui
