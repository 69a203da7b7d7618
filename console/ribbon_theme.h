#pragma once
// The ribbon's look: the style (colours of section [Ribbon] and the state images "RIBBONTAB",
// "TOOLBARBUTTONS22" and "TOOLBARBUTTONS50", each a strip of 6 states one above the other) read
// from the style file that "vidiv.ini" [Control] "StylesFile" names, and the two art providers
// that paint from it. A missing or damaged style file, colour or image falls back to the style
// shipped beside the library, and then to the built-in colours without images.
#include <string>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/ribbon/art.h>

struct RibbonStyleColours {
  wxColour ribbonFace{255, 255, 255};
  wxColour ribbonText{0, 0, 0};
  wxColour tabSelectedText{255, 255, 255};
  wxColour tabNormalText{192, 192, 192};
  wxColour groupCaptionText{255, 255, 255};
  wxColour groupClientText{62, 62, 62};
};

class CRibbonStyle {
 public:
  static constexpr int kStateCount = 6;
  static constexpr int kBorder = 5;

  // Reads a style file (code page 932 path); every value it lacks or cannot read keeps the
  // default. False when the file gives nothing usable.
  bool Load(const std::string& styleFile);
  // The style of "vidiv.ini" [Control] "StylesFile", else the shipped default style.
  static CRibbonStyle FromSettings();
  // The shipped default style's file (code page 932; empty when the library's folder is unknown).
  static std::string DefaultStyleFile();

  const RibbonStyleColours& Colours() const { return m_colours; }
  // The named image ("RIBBONTAB", ...); an invalid image when the style lacks it.
  const wxImage& Image(const std::string& name) const;

  // "r g b" (0..255 each) into a colour; false for anything else.
  static bool ParseColour(const std::string& text, wxColour& colour);

 private:
  RibbonStyleColours m_colours;
  wxImage m_tab;
  wxImage m_buttons22;
  wxImage m_buttons50;
  wxImage m_none;
};

// The state (0..5) of the button image for a button's condition; selected and pressed may be
// 0..3 as the button reports them.
int RibbonButtonState(bool enabled, int selected, int pressed, bool checked, bool poppedUp);
// The state image for a button of that height: below 33 pixels "TOOLBARBUTTONS22", else
// "TOOLBARBUTTONS50".
const char* RibbonButtonImageName(int height);
// Draws state `state` of a strip of kStateCount states over rect, stretched with fixed borders.
void DrawRibbonStateImage(wxDC& dc, const wxImage& strip, int state, const wxRect& rect,
                          int border = CRibbonStyle::kBorder);

// Paints tabs and buttons from the style's images and colours; Japanese captions in the
// dialogs' font. The button with the keyboard focus of the console's ribbon bar is drawn as under
// the pointer, with a dotted frame inside.
class CRibbonTheme : public wxRibbonMSWArtProvider {
 public:
  explicit CRibbonTheme(const CRibbonStyle& style);
  wxRibbonArtProvider* Clone() const override;

  void DrawTab(wxDC& dc, wxWindow* wnd, const wxRibbonPageTabInfo& tab) override;
  void DrawButtonBarButton(wxDC& dc, wxWindow* wnd, const wxRect& rect, wxRibbonButtonKind kind, long state,
                           const wxString& label, const wxBitmap& bitmapLarge, const wxBitmap& bitmapSmall) override;
  // Large buttons are at least the ribbon's button width.
  bool GetButtonBarButtonSize(wxDC& dc, wxWindow* wnd, wxRibbonButtonKind kind, wxRibbonButtonBarButtonState size,
                              const wxString& label, wxCoord textMinWidth, wxSize bitmapSizeLarge,
                              wxSize bitmapSizeSmall, wxSize* buttonSize, wxRect* normalRegion,
                              wxRect* dropdownRegion) override;
  // A group is at least as wide as its caption.
  wxSize GetPanelSize(wxDC& dc, const wxRibbonPanel* wnd, wxSize clientSize, wxPoint* clientOffset) override;
  const CRibbonStyle& Style() const { return m_style; }

 protected:
  CRibbonStyle m_style;

 private:
  // A large button from the style's state image: background, picture, caption.
  void DrawLargeButton(wxDC& dc, const wxImage& image, const wxRect& rect, long state, const wxString& label,
                       const wxBitmap& bitmap);
  // The button at rect on a button bar has the focus mark of the ribbon bar it lies on.
  static bool IsFocusedButton(const wxWindow* bar, const wxRect& rect);
  void DrawFocusMark(wxDC& dc, const wxRect& rect);
};

// The console's theme: the command bar's background in the button-face colour of the system,
// and the picture at the right end of the tab row.
class CConsoleRibbonTheme : public CRibbonTheme {
 public:
  CConsoleRibbonTheme(const CRibbonStyle& style, const wxBitmap& logo);
  wxRibbonArtProvider* Clone() const override;
  void DrawTabCtrlBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
  // Where the picture lies in the tab row (empty without one).
  wxRect LogoRect(const wxRect& tabRow) const;

 private:
  wxBitmap m_logo;
};
