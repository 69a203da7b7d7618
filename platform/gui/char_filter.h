#pragma once
// A text box's validator that lets through only the characters its rules allow as they are typed,
// as wxTextValidator does, but leaves a key pressed with Alt or Ctrl to the dialog (a control's
// letter, a shortcut), which wxTextValidator swallows. Validate() is wxTextValidator's.
#include <wx/valtext.h>

namespace plat::gui {

class CharFilter : public wxValidator {
 public:
  // style: wxFILTER_DIGITS or wxFILTER_INCLUDE_CHAR_LIST with the characters of includes.
  explicit CharFilter(long style, const wxString& includes = wxString());
  CharFilter(const CharFilter& other);
  CharFilter& operator=(const CharFilter&) = delete;

  wxObject* Clone() const override { return new CharFilter(*this); }
  bool Validate(wxWindow* parent) override;
  bool TransferToWindow() override { return true; }
  bool TransferFromWindow() override { return true; }

 private:
  void OnChar(wxKeyEvent& event);

  wxTextValidator m_rules;
};

}  // namespace plat::gui
