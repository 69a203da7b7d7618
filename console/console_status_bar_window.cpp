// The status bar's window: a status bar whose parts draw an icon of the application's icon
// table before their text, with the progress bar over part 1.
#include <algorithm>

#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/statusbr.h>

#include "console/console_app.h"
#include "console/console_status_bar.h"
#include "platform/gui/wx_text.h"

class CConsoleStatusBar::Window : public wxStatusBar {
 public:
  Window(CConsoleStatusBar& model, wxWindow* parent, int id)
      : wxStatusBar(parent, id, wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE), m_model(model) {
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      m_model.ApplyPartWidths();
      PlaceGauge();
      e.Skip();
    });
  }

  wxGauge* m_pGauge = nullptr;
  // What the gauge shows, so that an unchanged state is not set again.
  int m_nGaugeRange = -1;
  int m_nGaugeValue = -1;
  std::string m_strGaugeTip;
  bool m_bGaugeTipSet = false;

  void PlaceGauge() {
    wxRect rect;
    if (m_pGauge && GetFieldRect(PART_PROGRESS, rect) && !rect.IsEmpty()) m_pGauge->SetSize(rect);
  }

 protected:
  // A bar narrower than its fixed parts (as it is laid out while the frame is made, hidden or
  // minimised) gives its first part a negative width: such a part is neither refreshed nor
  // drawn, since the toolkit refuses a negative rectangle (and says so on the standard error).
  void DoUpdateStatusText(int field) override {
    wxRect rect;
    if (GetFieldRect(field, rect) && rect.IsEmpty()) return;
    wxStatusBar::DoUpdateStatusText(field);
  }

  void DrawFieldText(wxDC& dc, const wxRect& rc, int i, int textHeight) override {
    if (rc.IsEmpty()) return;
    int x = rc.x + 2;
    const int entry = m_model.GetPartIcon(i);
    if (entry >= 0 && entry < kAppIconCount && theApp.m_aIcons[entry].hIconSmall.IsOk()) {
      const wxIcon& icon = theApp.m_aIcons[entry].hIconSmall;
      dc.DrawIcon(icon, x, rc.y + (rc.height - icon.GetHeight()) / 2);
      x += icon.GetWidth() + 3;
    }
    dc.SetClippingRegion(rc);
    dc.DrawText(GetStatusText(i), x, rc.y + (rc.height - textHeight) / 2);
    dc.DestroyClippingRegion();
  }

 private:
  CConsoleStatusBar& m_model;
};

bool CConsoleStatusBar::CreateWnd(wxWindow* parent, int id) {
  if (m_pWindow) return false;
  m_pWindow = new Window(*this, parent, id);
  return true;
}

void CConsoleStatusBar::DestroyWnd() {
  if (!m_pWindow) return;
  Window* window = m_pWindow;
  m_pWindow = nullptr;
  window->Destroy();
}

wxWindow* CConsoleStatusBar::GetWnd() const { return m_pWindow; }

int CConsoleStatusBar::GetHeight() const {
  wxRect rect;
  if (!m_pWindow || !m_pWindow->GetFieldRect(PART_STATUS, rect)) return 0;
  return rect.height;
}

int CConsoleStatusBar::GetWindowHeight() const { return m_pWindow ? m_pWindow->GetBestSize().GetHeight() : 0; }

void CConsoleStatusBar::Setup() {
  // 1. The parts, from their right edges.
  if (m_pWindow) {
    int widths[kPartCount];
    PartWidths(widths);
    int styles[kPartCount];
    for (int& s : styles) s = wxSB_NORMAL;
    styles[PART_STATUS] = wxSB_FLAT;  // without borders
    m_pWindow->SetFieldsCount(kPartCount, widths);
    m_pWindow->SetStatusStyles(kPartCount, styles);
    for (int i = 0; i < kPartCount; ++i) m_pWindow->SetStatusText(plat::gui::ToWx(m_parts[i].text), i);
  }
  // 2. No status text yet.
  SetPart(PART_STATUS, std::string(), m_parts[PART_STATUS].icon);
  // 3. The progress bar over part 1.
  if (m_pWindow) {
    wxRect rect;
    if (!m_pWindow->GetFieldRect(PART_PROGRESS, rect)) return;
    m_pWindow->m_pGauge = new wxGauge(m_pWindow, IDC_STATUS_PROGRESS, 1, rect.GetPosition(), rect.GetSize(),
                                      wxGA_HORIZONTAL | wxGA_SMOOTH);
    ApplyProgress();
  }
  // 4. The console's text.
  SetConsoleMode(m_nConsoleMode);
  // 5. The network user.
  if (std::optional<std::string> user = QueryNetworkUser()) SetPart(PART_USER, *user, ICON_USER);
}

void CConsoleStatusBar::PartWidths(int* widths) const {
  int left = 0;
  for (int i = 0; i < kPartCount - 1; ++i) {
    widths[i] = kPartRightEdges[i] - left;
    left = kPartRightEdges[i];
  }
  // The count parts hold an icon and up to five digits in the bar's font.
  const int iconWidth = m_pWindow->FromDIP(16 + 3 + 8);
  const int countWidth = iconWidth + m_pWindow->GetTextExtent("00000").x;
  for (int part : {PART_COUNT, PART_FINISHED, PART_CONCURRENCY}) widths[part] = std::max(widths[part], countWidth);
  // The profile's path whole (with room for the grip) as far as the status text stays whole in
  // what is left, then cut; the status part takes the rest.
  const int profileWidth = iconWidth + m_pWindow->GetTextExtent(plat::gui::ToWx(m_parts[PART_PROFILE].text)).x +
                           m_pWindow->FromDIP(16);
  int others = 0;
  for (int part = PART_PROGRESS; part < PART_PROFILE; ++part) others += widths[part];
  // (the size grip takes its room from the parts' too)
  const int statusWidth =
      iconWidth + m_pWindow->GetTextExtent(plat::gui::ToWx(m_parts[PART_STATUS].text)).x + m_pWindow->FromDIP(20);
  const int room = m_pWindow->GetClientSize().x - others - statusWidth;
  const int least = iconWidth + m_pWindow->FromDIP(64);
  widths[PART_PROFILE] = std::min(std::max(widths[PART_STATUS], profileWidth), std::max(room, least));
  widths[PART_STATUS] = -1;
}

void CConsoleStatusBar::ApplyPartWidths() {
  if (!m_pWindow || m_pWindow->GetFieldsCount() != kPartCount) return;
  int widths[kPartCount];
  PartWidths(widths);
  bool same = true;
  for (int i = 0; i < kPartCount; ++i) same = same && m_pWindow->GetStatusWidth(i) == widths[i];
  if (same) return;
  m_pWindow->SetStatusWidths(kPartCount, widths);
  m_pWindow->PlaceGauge();
}

void CConsoleStatusBar::SetPart(int part, const std::string& text, int icon) {
  const bool iconChanged = m_parts[part].icon != icon;
  if (!iconChanged && m_parts[part].text == text) return;  // the window already shows it
  m_parts[part].text = text;
  m_parts[part].icon = icon;
  if (!m_pWindow || part >= m_pWindow->GetFieldsCount()) return;
  if (part == PART_PROFILE || part == PART_STATUS) ApplyPartWidths();
  m_pWindow->SetStatusText(plat::gui::ToWx(text), part);
  if (iconChanged) m_pWindow->Refresh();
}

void CConsoleStatusBar::ApplyProgress() {
  if (!m_pWindow || !m_pWindow->m_pGauge) return;
  Window& w = *m_pWindow;
  wxGauge* gauge = w.m_pGauge;
  const int range = std::max(1, m_nProgressRange);
  const int value = std::min(m_nProgressPos, range);
  if (range != w.m_nGaugeRange) {
    gauge->SetRange(range);
    w.m_nGaugeRange = range;
    w.m_nGaugeValue = -1;  // setting the range may move the value
  }
  if (value != w.m_nGaugeValue) {
    gauge->SetValue(value);
    w.m_nGaugeValue = value;
  }
  if (w.m_bGaugeTipSet && m_strCommandTip == w.m_strGaugeTip) return;
  if (m_strCommandTip.empty()) gauge->UnsetToolTip();
  else gauge->SetToolTip(plat::gui::ToWx(m_strCommandTip));
  w.m_strGaugeTip = m_strCommandTip;
  w.m_bGaugeTipSet = true;
}
