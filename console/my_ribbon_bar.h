#pragma once
// The console's ribbon bar: a double-click on a tab never collapses it (it still expands a
// collapsed one). Its buttons are found by command id. The keyboard reaches the buttons of the
// shown tab: while the bar holds the keyboard focus, one of them carries the focus mark (drawn
// by the theme); the frame's Tab moves the mark, its Enter and Space press that button. A pointer
// that rests on a button shows the button's tooltip below the ribbon. The picture at the right end
// of the tab row is the version button: it has the tooltip of バージョン and a click on it gives
// the same command.
#include <map>
#include <string>
#include <vector>

#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/timer.h>

#include "resources/resource_ids.h"

class CRibbonTip;

class CMyRibbonBar : public wxRibbonBar {
 public:
  CMyRibbonBar(wxWindow* parent, wxWindowID id);
  ~CMyRibbonBar() override;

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

  // Moves the focus mark to the next (or previous) enabled button of the shown tab and gives the
  // bar the keyboard focus; when the bar has no marked button the mark enters at the first (or
  // last) one. False when no button is left that way: the mark is gone.
  bool MoveButtonFocus(bool forward);
  // The command of the button that carries the focus mark, 0 for none (also while the bar does
  // not hold the keyboard focus).
  int FocusedButton() const;
  // The bar or a window in it (a button bar after a click) has the keyboard focus.
  bool HasKeyboardFocus() const;
  // The button drawn at rect on bar carries the focus mark.
  bool IsFocusMarked(const wxWindow* bar, const wxRect& rect) const;
  // The keyboard reaches the bar through the frame's Tab only, never by the view's navigation.
  bool AcceptsFocusFromKeyboard() const override { return false; }

  // Where the picture at the right end of the tab row lies (empty when there is none).
  wxRect GetLogoRect() const;
  // The command a click on the picture gives.
  static constexpr int kLogoCommand = ID_APP_ABOUT;

  // The tooltip on the screen (null when none is shown) and the command whose button it tells of.
  const CRibbonTip* GetShownTip() const;
  int TipCommand() const { return m_nTipCommand; }
  // A tooltip's title: the caption, and the command's shortcut key in brackets when it has one.
  static std::string TipTitle(int commandId, const std::string& caption);

 private:
  void OnDoubleClick(wxMouseEvent& event);
  void OnFocusChange(wxFocusEvent& event);
  // The button lies on the shown tab.
  bool IsOnActivePage(const Button& button) const;
  // Puts the focus mark on a command's button (0: on none) and repaints both buttons.
  void SetFocusedCommand(int commandId);
  void RefreshButton(int commandId);
  // Tooltips: the pointer over a bar's buttons, the tip shown after a rest, and taken away.
  void WatchForTips(wxRibbonButtonBar* bar);
  void OnBarPointer(wxRibbonButtonBar* bar, const wxPoint& at);
  // The pointer over the tab row, and a click there: the picture's tooltip and its command.
  void OnTabRowPointer(wxMouseEvent& event);
  void OnTabRowClick(wxMouseEvent& event);
  bool m_bLogoTip = false;  // the tip shown or about to show is the picture's
  void ShowTip();
  void HideTip();

  bool m_bDoubleClick = false;
  std::map<int, Button> m_buttons;
  std::vector<int> m_order;
  std::vector<char> m_pageKeys;
  int m_nFocused = 0;  // the command whose button has the focus mark while the bar has the focus
  CRibbonTip* m_pTip = nullptr;  // made at the first tip, a child of the bar
  wxTimer m_tipTimer;
  int m_nTipCommand = 0;  // the button under the pointer, whose tip shows or is about to
};
