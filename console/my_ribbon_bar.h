#pragma once
// The console's ribbon bar: a double-click on a tab never collapses it (it still expands a
// collapsed one). Its buttons are found by command id.
#include <map>
#include <string>
#include <vector>

#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>

class CMyRibbonBar : public wxRibbonBar {
 public:
  CMyRibbonBar(wxWindow* parent, wxWindowID id);

  struct Button {
    wxRibbonButtonBar* bar = nullptr;
    std::string caption;  // UTF-8, as shown
    std::string tip;      // UTF-8
    char mnemonic = 0;  // the key letter of the caption, upper case
    bool enabled = true;
    bool checked = false;
  };
  // Adds a large button for a command to a group's button bar.
  void AddCommandButton(wxRibbonButtonBar* bar, int commandId, const std::string& caption, const std::string& tip,
                        const wxBitmap& image, bool check, char mnemonic = 0);
  // Gives a button its enabled and checked state (repainted only on a change, unless forced:
  // a click on a check button changes its mark by itself).
  void SetButtonState(int commandId, bool enabled, bool checked, bool force = false);
  // The button of a command (null when the ribbon has none).
  const Button* FindButton(int commandId) const;
  const std::map<int, Button>& Buttons() const { return m_buttons; }
  // The commands in the order their buttons were added.
  const std::vector<int>& CommandOrder() const { return m_order; }
  // The rectangle of a tab in the tab row (empty for a tab that is not there).
  wxRect GetTabRect(size_t page) const {
    return page < m_pages.GetCount() ? m_pages.Item(page).rect : wxRect();
  }
  // The key letter of each page's caption, by page.
  void SetPageMnemonic(size_t page, char letter) {
    if (m_pageKeys.size() <= page) m_pageKeys.resize(page + 1, 0);
    m_pageKeys[page] = letter;
  }
  // The page whose key letter is `letter` (upper case), -1 for none.
  int FindPageByMnemonic(char letter) const;
  // The command of the active page's button whose key letter is `letter`, 0 for none.
  int FindButtonByMnemonic(char letter) const;
  // True only while a double-click is being handled.
  bool IsHandlingDoubleClick() const { return m_bDoubleClick; }

 private:
  void OnDoubleClick(wxMouseEvent& event);

  bool m_bDoubleClick = false;
  std::map<int, Button> m_buttons;
  std::vector<int> m_order;
  std::vector<char> m_pageKeys;
};
