#pragma once
// A modal sheet of property pages: tabs with OK and Cancel (no Apply), or, in wizard mode, one page
// at a time with Back, Next or Finish, and Cancel. The sheet borrows its pages; a page is made
// (its window built) only when first shown, and every page made in one display hears OK or Cancel.
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/dialog_ids.h"
#include "platform/gui/property_page.h"

class wxWindow;
class wxDialog;

namespace plat::gui {

class PropertySheet {
 public:
  // caption: CP932 text; captionId: a string-table id.
  explicit PropertySheet(const std::string& caption, wxWindow* parent = nullptr, unsigned startPage = 0);
  explicit PropertySheet(unsigned captionId, wxWindow* parent = nullptr, unsigned startPage = 0);
  virtual ~PropertySheet();
  PropertySheet(const PropertySheet&) = delete;
  PropertySheet& operator=(const PropertySheet&) = delete;

  // Pages, borrowed (a page leaves its sheet when destroyed). A page is in one sheet at a time:
  // adding it to another takes it out of the first (which must not be showing it).
  void AddPage(PropertyPage* page);
  void RemovePage(PropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  PropertyPage* GetPage(int index) const;
  int GetPageIndex(const PropertyPage* page) const;  // -1 when not in the sheet

  void SetCaption(const std::string& caption) { m_caption = caption; }
  const std::string& GetCaption() const { return m_caption; }
  // Properties title: the caption followed by the system's word for properties ("のプロパティ").
  // Property sheets only: a wizard's caption is its current page's title (else the caption).
  void SetPropertiesTitle(bool on = true) { m_propertiesTitle = on; }
  void SetWizardMode(bool on = true) { m_wizard = on; }
  bool IsWizardMode() const { return m_wizard; }
  void SetParent(wxWindow* parent) { m_parent = parent; }
  void SetStartPage(unsigned index) { m_startPage = index; }

  // Shows the sheet and returns when it closes: IDOK or IDCANCEL; a wizard returns ID_WIZFINISH or
  // IDCANCEL. -1 when the sheet is already showing or has no page.
  int DoModal();

  // ---- while the sheet shows ----
  wxDialog* GetWindow() const;  // null when not showing
  PropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  // Leaves the current page (OnKillActive) and shows the given one; false when either refuses.
  bool SetActivePage(int index);
  bool SetActivePage(PropertyPage* page);
  // PSWIZB_* flags. Kept for the next display when the sheet is not showing.
  void SetWizardButtons(unsigned flags);
  unsigned GetWizardButtons() const { return m_wizardButtons; }
  // As if the user pressed a button (PSBTN_*), whether or not it is enabled.
  void PressButton(int button);
  // Whether a button (PSBTN_*) is shown and enabled.
  bool IsButtonEnabled(int button) const;
  // The change cannot be undone any more: OK becomes "閉じる" and Cancel is disabled.
  void CancelToClose();
  // Ends the sheet with a result, asking no page.
  void EndDialog(int result);
  // The close box and the window manager's close (false ignores them; Cancel stays).
  void SetCloseEnabled(bool enabled);
  // Window title as shown (UTF-8 for tests and screenshots).
  std::string GetWindowTitleUtf8() const;

 private:
  struct Frame;
  friend struct Frame;

  void BuildFrame();
  void TearDownFrame();
  bool MakePage(int index);
  bool Activate(int index, int direction);
  void ShowPage(int index);
  void UpdateCaption();
  void ApplyWizardButtons();
  void FitPages();
  void OnOkButton();
  void OnCancelButton();
  void OnBackButton();
  void OnNextButton();
  void OnFinishButton();
  void OnCloseBox();
  bool OnTabChanging(int from, int to);
  int FindByTemplateId(long id) const;

  std::string m_caption;
  wxWindow* m_parent;
  unsigned m_startPage;
  bool m_propertiesTitle = false;
  bool m_wizard = false;
  unsigned m_wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
  std::vector<PropertyPage*> m_pages;
  std::unique_ptr<Frame> m_frame;  // the window state while showing
};

}  // namespace plat::gui
