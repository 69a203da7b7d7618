#include "console/my_ribbon_bar.h"

#include <wx/ribbon/page.h>

#include "console/ribbon_layout.h"

CMyRibbonBar::CMyRibbonBar(wxWindow* parent, wxWindowID id)
    : wxRibbonBar(parent, id, wxDefaultPosition, wxDefaultSize,
                  wxRIBBON_BAR_SHOW_PAGE_LABELS | wxRIBBON_BAR_FLOW_HORIZONTAL) {
  Bind(wxEVT_LEFT_DCLICK, &CMyRibbonBar::OnDoubleClick, this);
}

void CMyRibbonBar::AddCommandButton(wxRibbonButtonBar* bar, int commandId, const std::string& caption,
                                    const std::string& tip, const wxBitmap& image, bool check, char mnemonic) {
  const wxString label = wxString::FromUTF8(caption);
  const wxString help = wxString::FromUTF8(tip);
  if (check) {
    bar->AddToggleButton(commandId, label, image, help);
  } else {
    bar->AddButton(commandId, label, image, help);
  }
  Button& b = m_buttons[commandId];
  b.bar = bar;
  b.caption = caption;
  b.tip = tip;
  b.mnemonic = mnemonic;
  m_order.push_back(commandId);
}

void CMyRibbonBar::SetButtonState(int commandId, bool enabled, bool checked, bool force) {
  auto it = m_buttons.find(commandId);
  if (it == m_buttons.end()) return;
  Button& b = it->second;
  if (force || b.enabled != enabled) b.bar->EnableButton(commandId, enabled);
  if (force || b.checked != checked) b.bar->ToggleButton(commandId, checked);
  b.enabled = enabled;
  b.checked = checked;
}

const CMyRibbonBar::Button* CMyRibbonBar::FindButton(int commandId) const {
  auto it = m_buttons.find(commandId);
  return it == m_buttons.end() ? nullptr : &it->second;
}

void CMyRibbonBar::OnDoubleClick(wxMouseEvent& event) {
  m_bDoubleClick = true;
  // A request to collapse is ignored while the double-click is handled; expanding goes on.
  if (!ArePanelsShown()) event.Skip();
  m_bDoubleClick = false;
}

int CMyRibbonBar::FindPageByMnemonic(char letter) const {
  for (std::size_t i = 0; i < m_pageKeys.size() && i < GetPageCount(); ++i) {
    if (letter != 0 && m_pageKeys[i] == letter) return static_cast<int>(i);
  }
  return -1;
}

int CMyRibbonBar::FindButtonByMnemonic(char letter) const {
  const int active = GetActivePage();
  if (letter == 0 || active < 0) return 0;
  wxRibbonPage* page = const_cast<CMyRibbonBar*>(this)->GetPage(active);
  for (int id : m_order) {
    const Button& b = m_buttons.at(id);
    if (b.mnemonic != letter) continue;
    for (wxWindow* w = b.bar; w != nullptr; w = w->GetParent()) {
      if (w == page) return id;
    }
  }
  return 0;
}
