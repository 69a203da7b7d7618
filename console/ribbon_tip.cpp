/*
 * Builds a popup of the system's tooltip colours: an information icon and a bold title in a row,
 * with the description beneath. ShowAt fills and wraps the texts, fits the window to them, caps
 * its width at kMaxWidth and places it on the display under the given point.
 */
#include "console/ribbon_tip.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "platform/gui/dialog_font.h"

CRibbonTip::CRibbonTip(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_SIMPLE) {
  const wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
  const wxColour fore = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT);
  SetBackgroundColour(back);
  auto* panel = new wxPanel(this);
  panel->SetBackgroundColour(back);
  const wxSize iconSize(16, 16);
  auto* icon = new wxStaticBitmap(panel, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX, iconSize));
  m_title = new wxStaticText(panel, wxID_ANY, wxString());
  m_title->SetFont(m_title->GetFont().Bold());
  m_text = new wxStaticText(panel, wxID_ANY, wxString());
  for (wxStaticText* t : {m_title, m_text}) t->SetForegroundColour(fore);

  auto* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(icon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  head->Add(m_title, 1, wxALIGN_CENTER_VERTICAL);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(head, 0, wxEXPAND | wxALL, kMargin);
  top->Add(m_text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
  panel->SetSizer(top);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(panel, 1, wxEXPAND);
  SetSizer(outer);
}

void CRibbonTip::ShowAt(const wxPoint& screen, const std::string& title, const std::string& text) {
  m_title->SetLabel(wxString::FromUTF8(title));
  // Kept aside because wrapping writes line breaks into the label, so GetText cannot read it back
  // unchanged.
  m_strText = text;
  m_text->SetLabel(wxString::FromUTF8(text));
  // The border and the margins come off the tip's width; the description breaks within the rest,
  // and the title, which is short, keeps to one line.
  const int inner = kMaxWidth - 2 * kMargin - 2;
  plat::gui::WrapText(m_text, inner);
  GetSizer()->Fit(this);
  // Fit can come out wider than kMaxWidth when the title is long; the width is capped and Layout
  // then sets the children within it.
  SetSize(std::min(GetSize().x, kMaxWidth), GetSize().y);
  Layout();
  const int index = wxDisplay::GetFromPoint(screen);
  // A point on no display falls back to display 0.
  const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  wxPoint at = screen;
  // Example: a 180-pixel tip at x 1800 on a 1920-wide area moves to 1920 - 180 = 1740; max keeps
  // the left edge inside the area even when the tip is wider than it.
  at.x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - GetSize().x));
  at.y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - GetSize().y));
  Move(at);
  Show();
  Raise();
}

std::string CRibbonTip::GetTitle() const { return m_title->GetLabel().utf8_string(); }

std::string CRibbonTip::GetText() const { return m_strText; }
