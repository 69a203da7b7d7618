#pragma once
// Base of every property page. The page is an object that lives on its own; its window is made
// the first time a sheet shows the page and goes when that sheet closes, so a page can be shown in
// one sheet after another over its life (never in two at once).
#include <string>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "platform/gui/dialog_ids.h"

class wxWindow;
class wxImageList;

namespace plat::gui {
class PropertySheet;

// Results of OnWizardNext and OnWizardBack; any other value is the template id of the page to go to.
inline constexpr long kWizardStay = -1;
inline constexpr long kWizardGoOn = 0;

class PropertyPage {
 public:
  // templateId names the page among its sheet's pages (jumps in a wizard go by it).
  explicit PropertyPage(unsigned templateId = 0);
  virtual ~PropertyPage();
  PropertyPage(const PropertyPage&) = delete;
  PropertyPage& operator=(const PropertyPage&) = delete;

  unsigned GetTemplateId() const { return m_templateId; }

  // Title (CP932): the tab's text in a property sheet, the window caption in a wizard.
  void SetTitle(const std::string& title) { m_title = title; }
  const std::string& GetTitle() const { return m_title; }

  // Tab icon: an entry of a shared image list (the list stays the caller's and must outlive the
  // page's display), or a bitmap of its own. No icon when neither is set.
  void SetTabIcon(const wxImageList* images, int index);
  void SetTabIcon(const wxBitmap& bitmap);
  wxBitmap GetTabIcon() const;

  // Size the sheet keeps for the page, in dialog units of the dialog font; 0 x 0 (the default)
  // takes the best size of the page's controls.
  void SetTemplateSize(int widthDu, int heightDu) { m_templateSize = wxSize(widthDu, heightDu); }
  wxSize GetTemplateSize() const { return m_templateSize; }

  // The page's window: null until the current sheet first shows the page.
  wxWindow* GetWindow() const { return m_window; }
  // The sheet that holds the page, null when it is in none.
  PropertySheet* GetSheet() const { return m_sheet; }
  bool IsInWizard() const;

  // Data exchange between members and controls (DoDataExchange) while the window exists;
  // true without a window.
  bool UpdateData(bool saveAndValidate = true);

  // Reach the sheet that shows the page (nothing without one).
  void SetWizardButtons(unsigned flags);
  void CancelToClose();
  // Marks the page changed; kept for the page's own use (the sheets have no Apply button).
  void SetModified(bool changed = true) { m_modified = changed; }
  bool IsPageModified() const { return m_modified; }

  // ---- hooks, called by the sheet on the user-interface thread ----
  // Builds the page's controls into its window (parent). Called once per display in a sheet.
  virtual void CreateControls(wxWindow* parent) {}
  // After CreateControls. Base: UpdateData(false); returns true.
  virtual bool OnInitDialog();
  // Moves the members into the controls (false) or back, checking them (true). False keeps the
  // page where it is; the page shows its own message first.
  virtual bool DoDataExchange(bool saveAndValidate) { return true; }
  // The page is about to be shown. False refuses: a wizard skips the page in the direction of
  // travel, a property sheet stays on the page it showed. Base: after the first activation of a
  // window, UpdateData(false); true.
  virtual bool OnSetActive();
  // The page is about to be left (another page, OK, wizard Back or Next). False keeps it.
  // Base: UpdateData(true).
  virtual bool OnKillActive();
  // OK of a property sheet: every page whose window was made, in page order.
  virtual void OnOK() {}
  // Cancel: asked of the current page first; false keeps the sheet open.
  virtual bool OnQueryCancel() { return true; }
  // Cancel (also Esc and the close box): every page whose window was made, in page order.
  virtual void OnCancel() {}
  // Wizard buttons: kWizardStay, kWizardGoOn or a template id to go to.
  virtual long OnWizardBack() { return kWizardGoOn; }
  virtual long OnWizardNext() { return kWizardGoOn; }
  // Finish: false keeps the wizard open.
  virtual bool OnWizardFinish() { return true; }
  // The window is about to go (the sheet closes): drop pointers to its controls.
  virtual void OnDestroyWindow() {}

 private:
  friend class PropertySheet;

  unsigned m_templateId;
  std::string m_title;
  const wxImageList* m_images = nullptr;
  int m_imageIndex = -1;
  wxBitmap m_icon;
  wxSize m_templateSize{0, 0};
  bool m_modified = false;

  PropertySheet* m_sheet = nullptr;
  wxWindow* m_window = nullptr;
  bool m_firstSetActive = true;
};
}  // namespace plat::gui
