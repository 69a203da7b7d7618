/*
 * Reads a ribbon style (six text colours and three image strips) from an INI-style file and paints
 * the console's ribbon with it, on top of wxWidgets' MSW ribbon art provider.
 * CRibbonStyle::FromSettings tries the style named in the settings file; if that gives nothing
 * usable, it starts again from a fresh style loaded from the default file beside the module.
 * CRibbonTheme sets a fixed colour scheme and draws inactive tabs and large buttons from the
 * strips, whose height is split into kStateCount equal rows, one per state. It asks the enclosing
 * CMyRibbonBar where the focus mark goes. CConsoleRibbonTheme adds the picture at the right end of
 * the tab row, and each Clone builds a new theme from the same style and picture.
 */
#include "console/ribbon_theme.h"

#include <sstream>

#include <wx/dc.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/panel.h>
#include <wx/settings.h>

#include "console/console_app.h"
#include "console/my_ribbon_bar.h"
#include "console/ribbon_layout.h"
#include "platform/cp932.h"
#include "platform/gui/dialog_font.h"
#include "platform/private_profile.h"

namespace {
constexpr const char* kSettingsFile = "vidiv.ini";
// Relative to g_strModuleDir. It is used when the settings name no style or the named one loads
// nothing.
constexpr const char* kDefaultStyle = "styles/Office2007Black/Office2007Black.ini";

// The folder part of a path, with its trailing '/' (empty for a bare name).
std::string FolderOf(const std::string& path) {
  // Only '/' counts as a separator. Example: "a/b/c.ini" gives "a/b/", and a name with no '/'
  // gives an empty folder.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A strip whose height holds the six states, else an invalid image.
wxImage LoadStrip(const std::string& folder, const std::string& name) {
  if (name.empty()) return {};
  // A name that starts with '/' is used as it is; any other is relative to the style file's
  // folder. The path is converted from CP932 to UTF-8 for wx, and a failed conversion, a missing
  // file or an unreadable PNG gives an invalid image.
  const std::string path = name.front() == '/' ? name : folder + name;
  const auto utf8 = plat::cp932::ToUtf8(path);
  if (!utf8 || !wxFileExists(wxString::FromUTF8(*utf8))) return {};
  wxImage image;
  {
    // wx logging is silenced while the file loads, so a bad image is reported only through the
    // return value.
    wxLogNull quiet;
    if (!image.LoadFile(wxString::FromUTF8(*utf8), wxBITMAP_TYPE_PNG)) return {};
  }
  // A strip must split into equal state rows. With six states, a strip 132 pixels high (22 per
  // state) passes, while one 130 high or 5 high fails.
  if (image.GetHeight() < CRibbonStyle::kStateCount || image.GetHeight() % CRibbonStyle::kStateCount != 0) return {};
  return image;
}
}  // namespace

bool CRibbonStyle::ParseColour(const std::string& text, wxColour& colour) {
  std::istringstream in(text);
  int rgb[3];
  // Exactly three whitespace-separated integers from 0 to 255 are accepted. "10 20 30" parses;
  // "10,20,30" fails at the comma, and a fourth token also fails. colour changes only on success.
  for (int& v : rgb) {
    if (!(in >> v) || v < 0 || v > 255) return false;
  }
  std::string rest;
  if (in >> rest) return false;
  colour = wxColour(rgb[0], rgb[1], rgb[2]);
  return true;
}

bool CRibbonStyle::Load(const std::string& styleFile) {
  // Returns true if at least one colour parsed or at least one strip loaded. Colours the file
  // lacks keep their current values.
  if (styleFile.empty()) return false;
  const auto utf8 = plat::cp932::ToUtf8(styleFile);
  if (!utf8 || !wxFileExists(wxString::FromUTF8(*utf8))) return false;
  bool any = false;
  struct {
    const char* key;
    wxColour* colour;
  } colours[] = {
      {"RibbonFace", &m_colours.ribbonFace},         {"RibbonText", &m_colours.ribbonText},
      {"TabSelectedText", &m_colours.tabSelectedText}, {"TabNormalText", &m_colours.tabNormalText},
      {"GroupCaptionText", &m_colours.groupCaptionText}, {"GroupClientText", &m_colours.groupClientText},
  };
  for (auto& c : colours) {
    wxColour value;
    if (ParseColour(plat::GetPrivateProfileString("Ribbon", c.key, "", styleFile), value)) {
      *c.colour = value;
      any = true;
    }
  }
  // The strips are always reassigned, so a key that is missing or fails to load leaves that strip
  // invalid.
  const std::string folder = FolderOf(styleFile);
  m_tab = LoadStrip(folder, plat::GetPrivateProfileString("Images", "RIBBONTAB", "", styleFile));
  m_buttons22 = LoadStrip(folder, plat::GetPrivateProfileString("Images", "TOOLBARBUTTONS22", "", styleFile));
  m_buttons50 = LoadStrip(folder, plat::GetPrivateProfileString("Images", "TOOLBARBUTTONS50", "", styleFile));
  return any || m_tab.IsOk() || m_buttons22.IsOk() || m_buttons50.IsOk();
}

std::string CRibbonStyle::DefaultStyleFile() {
  // Without a module folder there is no default file, and Load then returns false on the empty
  // name.
  if (g_strModuleDir.empty()) return {};
  return g_strModuleDir + "/" + kDefaultStyle;
}

CRibbonStyle CRibbonStyle::FromSettings() {
  CRibbonStyle style;
  // The named style is used only if Load finds something usable. Otherwise the style starts
  // afresh, and the default file's result goes unchecked, so with neither file the built-in values
  // remain.
  const std::string named = plat::GetPrivateProfileString("Control", "StylesFile", "", kSettingsFile);
  if (style.Load(named)) return style;
  style = CRibbonStyle();
  style.Load(DefaultStyleFile());
  return style;
}

const wxImage& CRibbonStyle::Image(const std::string& name) const {
  if (name == "RIBBONTAB") return m_tab;
  if (name == "TOOLBARBUTTONS22") return m_buttons22;
  if (name == "TOOLBARBUTTONS50") return m_buttons50;
  return m_none;
}

// Picks the strip row for a button state. A disabled button uses row 5, or row 1 when selected is
// 2 or 3. Checked is tested before pressed, so a checked button with pressed 1 falls through: it
// gets row 2 if selected, else row 1. Example: enabled, selected 1, pressed 0, unchecked gives 1;
// checked and at rest gives 3.
int RibbonButtonState(bool enabled, int selected, int pressed, bool checked, bool poppedUp) {
  if (!enabled) return (selected == 2 || selected == 3) ? 1 : 5;
  if (poppedUp) return 3;
  if (checked && !selected && !pressed) return 3;
  if (checked && selected && !pressed) return 4;
  if (pressed == 2 || pressed == 3) return 2;
  if (selected && !pressed) return 1;
  if (selected && pressed) return 2;
  if (!selected && pressed) return 1;
  return 0;
}

// Buttons under 33 pixels high use the 22 strip, taller ones the 50 strip.
const char* RibbonButtonImageName(int height) { return height < 33 ? "TOOLBARBUTTONS22" : "TOOLBARBUTTONS50"; }

void DrawRibbonStateImage(wxDC& dc, const wxImage& strip, int state, const wxRect& rect, int border) {
  if (!strip.IsOk() || rect.width <= 0 || rect.height <= 0) return;
  const int h = strip.GetHeight() / CRibbonStyle::kStateCount;
  const int w = strip.GetWidth();
  const wxImage src = strip.GetSubImage(wxRect(0, state * h, w, h));
  // The corner size is capped at half of both the source and the target, so the nine pieces never
  // overlap. Example: border 4 into a 60x6 rect from a 76x20 state row gives b = 3.
  const int b = std::min({border, w / 2, h / 2, rect.width / 2, rect.height / 2});
  // Nine pieces: corners kept, edges stretched along one side, the middle both ways.
  const int sx[4] = {0, b, w - b, w};
  const int sy[4] = {0, b, h - b, h};
  const int dx[4] = {rect.x, rect.x + b, rect.x + rect.width - b, rect.x + rect.width};
  const int dy[4] = {rect.y, rect.y + b, rect.y + rect.height - b, rect.y + rect.height};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const int sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
      const int tw = dx[col + 1] - dx[col], th = dy[row + 1] - dy[row];
      // Pieces with no size are skipped: all edge and corner pieces when b is 0, or the middle
      // column or row when the target is exactly 2b across.
      if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) continue;
      wxImage piece = src.GetSubImage(wxRect(sx[col], sy[row], sw, sh));
      // Corners always match 1:1 because b is the same on both sides. Only edges and the middle
      // are rescaled.
      if (sw != tw || sh != th) piece.Rescale(tw, th, wxIMAGE_QUALITY_NORMAL);
      dc.DrawBitmap(wxBitmap(piece), dx[col], dy[row], true);
    }
  }
}

// ---- CRibbonTheme ----

CRibbonTheme::CRibbonTheme(const CRibbonStyle& style) : wxRibbonMSWArtProvider(true), m_style(style) {
  // All colours below are fixed except the ribbon face and the text colours, which come from the
  // style.
  const RibbonStyleColours& c = m_style.Colours();
  // Office 2007 black: a dark tab row and dark group captions over light groups.
  SetColourScheme(wxColour(205, 208, 213), wxColour(255, 200, 110), c.ribbonFace);
  SetColour(wxRIBBON_ART_PAGE_BACKGROUND_COLOUR, wxColour(235, 236, 238));
  SetColour(wxRIBBON_ART_PAGE_BACKGROUND_GRADIENT_COLOUR, wxColour(215, 217, 221));
  SetColour(wxRIBBON_ART_PAGE_BACKGROUND_TOP_COLOUR, wxColour(245, 246, 247));
  SetColour(wxRIBBON_ART_PAGE_BACKGROUND_TOP_GRADIENT_COLOUR, wxColour(235, 236, 238));
  SetColour(wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_COLOUR, wxColour(235, 236, 238));
  SetColour(wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_GRADIENT_COLOUR, wxColour(235, 236, 238));
  SetColour(wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_TOP_COLOUR, wxColour(250, 250, 250));
  SetColour(wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_TOP_GRADIENT_COLOUR, wxColour(240, 240, 240));
  SetColour(wxRIBBON_ART_TAB_LABEL_COLOUR, c.tabNormalText);
  SetColour(wxRIBBON_ART_TAB_ACTIVE_LABEL_COLOUR, c.ribbonText);
  SetColour(wxRIBBON_ART_TAB_HOVER_LABEL_COLOUR, c.tabSelectedText);
  SetColour(wxRIBBON_ART_TAB_CTRL_BACKGROUND_COLOUR, wxColour(40, 40, 40));
  SetColour(wxRIBBON_ART_TAB_CTRL_BACKGROUND_GRADIENT_COLOUR, wxColour(20, 20, 20));
  SetColour(wxRIBBON_ART_PANEL_LABEL_COLOUR, c.groupCaptionText);
  SetColour(wxRIBBON_ART_PANEL_HOVER_LABEL_COLOUR, c.groupCaptionText);
  SetColour(wxRIBBON_ART_PANEL_LABEL_BACKGROUND_COLOUR, wxColour(90, 90, 90));
  SetColour(wxRIBBON_ART_PANEL_LABEL_BACKGROUND_GRADIENT_COLOUR, wxColour(60, 60, 60));
  SetColour(wxRIBBON_ART_PANEL_HOVER_LABEL_BACKGROUND_COLOUR, wxColour(110, 110, 110));
  SetColour(wxRIBBON_ART_PANEL_HOVER_LABEL_BACKGROUND_GRADIENT_COLOUR, wxColour(80, 80, 80));
  SetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR, c.groupClientText);
  // The captions in the dialogs' Japanese font.
  wxFont font = plat::gui::DialogFont();
  SetFont(wxRIBBON_ART_TAB_LABEL_FONT, font);
  SetFont(wxRIBBON_ART_BUTTON_BAR_LABEL_FONT, font);
  SetFont(wxRIBBON_ART_PANEL_LABEL_FONT, font);
}

// The copy is rebuilt from the style, so any colour set on this instance after construction is not
// carried over.
wxRibbonArtProvider* CRibbonTheme::Clone() const { return new CRibbonTheme(m_style); }

void CRibbonTheme::DrawTab(wxDC& dc, wxWindow* wnd, const wxRibbonPageTabInfo& tab) {
  // The base draws every tab first. The strip then covers only inactive tabs, and a hovered
  // inactive tab keeps the base look only while the panels are shown. A window that is not a
  // wxRibbonBar counts as expanded.
  wxRibbonMSWArtProvider::DrawTab(dc, wnd, tab);
  if (tab.active) return;
  auto* bar = wxDynamicCast(wnd, wxRibbonBar);
  const bool expanded = bar == nullptr || bar->ArePanelsShown();
  if (tab.hovered && expanded) return;
  const wxImage& image = m_style.Image("RIBBONTAB");
  if (!image.IsOk()) return;
  // Row 0 is stretched over the whole tab. It hides the base label, so the caption is drawn again.
  DrawRibbonStateImage(dc, image, 0, tab.rect);
  // The caption again over the image.
  dc.SetFont(GetFont(wxRIBBON_ART_TAB_LABEL_FONT));
  dc.SetTextForeground(m_style.Colours().tabNormalText);
  const wxString label = tab.page->GetLabel();
  const wxSize extent = dc.GetTextExtent(label);
  // The caption is centred in the tab. A label wider than the tab gets a negative offset and
  // overhangs both sides equally.
  dc.DrawText(label, tab.rect.x + (tab.rect.width - extent.x) / 2, tab.rect.y + (tab.rect.height - extent.y) / 2);
}

void CRibbonTheme::DrawButtonBarButton(wxDC& dc, wxWindow* wnd, const wxRect& rect, wxRibbonButtonKind kind,
                                       long state, const wxString& label, const wxBitmap& bitmapLarge,
                                       const wxBitmap& bitmapSmall) {
  // The button with the keyboard focus looks as under the pointer, with a dotted frame inside.
  const bool focused = IsFocusedButton(wnd, rect);
  // Setting the hover bit makes both painting paths draw the focused button as if the pointer were
  // on it.
  if (focused) state |= wxRIBBON_BUTTONBAR_BUTTON_NORMAL_HOVERED;
  const wxImage& image = m_style.Image(RibbonButtonImageName(rect.height));
  // The strip is used only for large buttons, and only when the strip for that height loaded.
  // Other sizes and missing strips go to the base painter.
  if (!image.IsOk() || (state & wxRIBBON_BUTTONBAR_BUTTON_SIZE_MASK) != wxRIBBON_BUTTONBAR_BUTTON_LARGE) {
    wxRibbonMSWArtProvider::DrawButtonBarButton(dc, wnd, rect, kind, state, label, bitmapLarge, bitmapSmall);
  } else {
    DrawLargeButton(dc, image, rect, state, label, bitmapLarge);
  }
  // The mark is drawn last so that it sits over the image and the caption.
  if (focused) DrawFocusMark(dc, rect);
}

void CRibbonTheme::DrawLargeButton(wxDC& dc, const wxImage& image, const wxRect& rect, long state,
                                   const wxString& label, const wxBitmap& bitmap) {
  const bool enabled = (state & wxRIBBON_BUTTONBAR_BUTTON_DISABLED) == 0;
  // The masks reduce hover and active to 0 or 1, and poppedUp is always false, so
  // RibbonButtonState's 2 and 3 cases never come from here.
  const int selected = (state & wxRIBBON_BUTTONBAR_BUTTON_HOVER_MASK) ? 1 : 0;
  const int pressed = (state & wxRIBBON_BUTTONBAR_BUTTON_ACTIVE_MASK) ? 1 : 0;
  const bool checked = (state & wxRIBBON_BUTTONBAR_BUTTON_TOGGLED) != 0;
  const int imageState = RibbonButtonState(enabled, selected, pressed, checked, false);
  // State 0 is the resting button: the group's own background shows through.
  if (imageState != 0) DrawRibbonStateImage(dc, image, imageState, rect);
  // The picture above, the caption beneath, centred.
  int y = rect.y + 3;
  if (bitmap.IsOk()) {
    dc.DrawBitmap(bitmap, rect.x + (rect.width - bitmap.GetScaledWidth()) / 2, y, true);
    y += bitmap.GetScaledHeight() + 2;
  }
  dc.SetFont(GetFont(wxRIBBON_ART_BUTTON_BAR_LABEL_FONT));
  // Disabled captions are drawn in a fixed grey.
  dc.SetTextForeground(enabled ? m_style.Colours().groupClientText : wxColour(160, 160, 160));
  const wxSize extent = dc.GetTextExtent(label);
  dc.DrawText(label, rect.x + (rect.width - extent.x) / 2, y);
}

bool CRibbonTheme::IsFocusedButton(const wxWindow* bar, const wxRect& rect) {
  // Walks up through the parents until a top-level window. The first CMyRibbonBar found decides;
  // with none, no mark is drawn.
  for (const wxWindow* w = bar; w != nullptr && !w->IsTopLevel(); w = w->GetParent()) {
    if (const auto* ribbon = dynamic_cast<const CMyRibbonBar*>(w)) return ribbon->IsFocusMarked(bar, rect);
  }
  return false;
}

void CRibbonTheme::DrawFocusMark(wxDC& dc, const wxRect& rect) {
  dc.SetPen(wxPen(m_style.Colours().groupClientText, 1, wxPENSTYLE_DOT));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // A dotted rectangle 3 pixels inside each edge, in the group's text colour.
  dc.DrawRectangle(wxRect(rect).Deflate(3));
}

bool CRibbonTheme::GetButtonBarButtonSize(wxDC& dc, wxWindow* wnd, wxRibbonButtonKind kind,
                                          wxRibbonButtonBarButtonState size, const wxString& label,
                                          wxCoord textMinWidth, wxSize bitmapSizeLarge, wxSize bitmapSizeSmall,
                                          wxSize* buttonSize, wxRect* normalRegion, wxRect* dropdownRegion) {
  // The base sizes every button. A large button is then widened to at least kRibbonButtonWidth and
  // to its one-line caption plus 8 pixels, and the click region takes the full width. Example: a
  // 90-pixel caption gives 98; a 40-pixel caption keeps 76 unless the base gave more.
  if (!wxRibbonMSWArtProvider::GetButtonBarButtonSize(dc, wnd, kind, size, label, textMinWidth, bitmapSizeLarge,
                                                      bitmapSizeSmall, buttonSize, normalRegion, dropdownRegion))
    return false;
  if (size == wxRIBBON_BUTTONBAR_BUTTON_LARGE) {
    // The caption is drawn on one line, with a few pixels beside it.
    dc.SetFont(GetFont(wxRIBBON_ART_BUTTON_BAR_LABEL_FONT));
    buttonSize->x = std::max({kRibbonButtonWidth, buttonSize->x, dc.GetTextExtent(label).x + 8});
    normalRegion->width = buttonSize->x;
  }
  return true;
}

wxSize CRibbonTheme::GetPanelSize(wxDC& dc, const wxRibbonPanel* wnd, wxSize clientSize, wxPoint* clientOffset) {
  wxSize size = wxRibbonMSWArtProvider::GetPanelSize(dc, wnd, clientSize, clientOffset);
  if (wnd != nullptr) {
    dc.SetFont(GetFont(wxRIBBON_ART_PANEL_LABEL_FONT));
    // The group is widened to fit its caption plus 12 pixels. A null panel keeps the base size.
    size.x = std::max(size.x, dc.GetTextExtent(wnd->GetLabel()).x + 12);
  }
  return size;
}

// ---- CConsoleRibbonTheme ----

CConsoleRibbonTheme::CConsoleRibbonTheme(const CRibbonStyle& style, const wxBitmap& logo)
    : CRibbonTheme(style), m_logo(logo) {}

wxRibbonArtProvider* CConsoleRibbonTheme::Clone() const { return new CConsoleRibbonTheme(m_style, m_logo); }

void CConsoleRibbonTheme::DrawTabCtrlBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) {
  // The picture is painted over the base background. Without a valid bitmap, LogoRect is empty and
  // nothing is drawn.
  CRibbonTheme::DrawTabCtrlBackground(dc, wnd, rect);
  const wxRect logo = LogoRect(rect);
  if (!logo.IsEmpty()) dc.DrawBitmap(m_logo, logo.x, logo.y, true);
}

wxRect CConsoleRibbonTheme::LogoRect(const wxRect& tabRow) const {
  if (!m_logo.IsOk()) return {};
  const int width = static_cast<int>(m_logo.GetScaledWidth());
  const int height = static_cast<int>(m_logo.GetScaledHeight());
  // The picture sits 4 pixels from the row's right edge and is centred vertically, never above the
  // row's top. Example: a 100x30 row at x 0 with a 20x16 picture gives (76, 7, 20, 16).
  return {tabRow.x + tabRow.width - width - 4, tabRow.y + std::max(0, (tabRow.height - height) / 2), width, height};
}
