/*
 * Holds a page's own data (title, tab icon, template size) and passes calls on to the sheet that
 * holds it; the sheet sets m_sheet and m_window, and the base hooks exchange data only while a
 * window exists.
 */
#include "platform/gui/property_page.h"

#include <wx/imaglist.h>

#include "platform/gui/property_sheet.h"

namespace plat::gui {

PropertyPage::PropertyPage(unsigned templateId) : m_templateId(templateId) {}

PropertyPage::~PropertyPage() {
  // Taking the page out of its sheet keeps the sheet from holding a pointer to a destroyed page.
  if (m_sheet) m_sheet->RemovePage(this);
}

void PropertyPage::SetTabIcon(const wxImageList* images, int index) {
  m_images = images;
  m_imageIndex = index;
  m_icon = wxBitmap();
}

void PropertyPage::SetTabIcon(const wxBitmap& bitmap) {
  // Each setter clears the other icon source, so the icon set last wins.
  m_images = nullptr;
  m_imageIndex = -1;
  m_icon = bitmap;
}

wxBitmap PropertyPage::GetTabIcon() const {
  // An image list that was never created has no size (asking it for its count would assert).
  if (m_images && m_images->GetSize() != wxSize(0, 0) && m_imageIndex >= 0 &&
      m_imageIndex < m_images->GetImageCount())
    return m_images->GetBitmap(m_imageIndex);
  return m_icon;
}

bool PropertyPage::IsInWizard() const { return m_sheet && m_sheet->IsWizardMode(); }

bool PropertyPage::UpdateData(bool saveAndValidate) {
  if (!m_window) return true;
  return DoDataExchange(saveAndValidate);
}

void PropertyPage::SetWizardButtons(unsigned flags) {
  if (m_sheet) m_sheet->SetWizardButtons(flags);
}

void PropertyPage::CancelToClose() {
  if (m_sheet) m_sheet->CancelToClose();
}

bool PropertyPage::OnInitDialog() {
  UpdateData(false);
  return true;
}

bool PropertyPage::OnSetActive() {
  // MakePage resets this flag for each new window, and OnInitDialog has just filled the controls,
  // so the first activation skips the exchange.
  if (m_firstSetActive)
    m_firstSetActive = false;
  else
    UpdateData(false);
  return true;
}

bool PropertyPage::OnKillActive() { return UpdateData(true); }

}  // namespace plat::gui
