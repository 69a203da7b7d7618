#pragma once
// The tooltip of a ribbon button: the button's label as its title, in bold beside the information
// icon, with the shortcut key after it when the command has one, and the command's description
// below, broken into lines of at most kMaxWidth pixels.
#include <string>

#include <wx/popupwin.h>

class wxStaticText;

class CRibbonTip : public wxPopupWindow {
 public:
  static constexpr int kMaxWidth = 180;  // the whole tip, margins included
  static constexpr int kMargin = 2;

  explicit CRibbonTip(wxWindow* parent);
  // Shows the texts (UTF-8) with its top-left corner at a screen point, moved left or up as far
  // as needed to lie on the screen.
  void ShowAt(const wxPoint& screen, const std::string& title, const std::string& text);

  std::string GetTitle() const;
  // The description as given, without the line breaks of the wrapping.
  std::string GetText() const;

 private:
  wxStaticText* m_title = nullptr;
  wxStaticText* m_text = nullptr;
  std::string m_strText;
};
