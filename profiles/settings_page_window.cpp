/*
 * Connects the settings page models to property pages. Each window builds its controls, then binds
 * the model's fields to them, forwards the sheet's hooks to the model and detaches the fields when
 * its window is destroyed. The windows are made on the first PageOf call and handed to the model
 * to keep, so later calls return the same page.
 */
#include "profiles/settings_page_window.h"

#include <wx/textctrl.h>
#include <wx/window.h>

#include "platform/gui/property_sheet.h"
#include "profiles/config.h"
#include "profiles/config_dest.h"
#include "profiles/config_page_window.h"
#include "profiles/dialog_controls_window.h"
#include "profiles/page_generic_config.h"
#include "profiles/page_log_config.h"

// The tab icon is set only when the small image list exists and the tab's icon-table entry has a
// position in it (pos >= 0).
CSettingsPageWindow::CSettingsPageWindow(CSettingsPage& page) : PropertyPage(page.GetTemplateId()), m_page(page) {
  SetTitle(page.GetTitle());
  wxImageList* images = ProfileSmallImages();
  const int pos = page.Context().Resources().GetSmallImagePos(page.GetTabIcon());
  if (images && pos >= 0) SetTabIcon(images, pos);
}

void CSettingsPageWindow::CreateControls(wxWindow* parent) {
  BuildControls(parent);
  AttachFields(m_page.Fields(), parent);
}

bool CSettingsPageWindow::OnInitDialog() {
  // The base page's init runs before the model's, and the model's result is what the sheet gets.
  PropertyPage::OnInitDialog();
  return m_page.OnInitDialog();
}

bool CSettingsPageWindow::DoDataExchange(bool saveAndValidate) { return m_page.DoDataExchange(saveAndValidate); }

// The model is asked first, so a hidden page is refused without the property page's own activation
// being run.
bool CSettingsPageWindow::OnSetActive() { return m_page.OnSetActive() && PropertyPage::OnSetActive(); }

void CSettingsPageWindow::OnDestroyWindow() { m_page.Fields().Detach(); }

CPageGenericConfigWindow::CPageGenericConfigWindow(CPageGenericConfig& page) : CSettingsPageWindow(page) {}

bool CPageGenericConfigWindow::DoDataExchange(bool saveAndValidate) {
  if (CSettingsPageWindow::DoDataExchange(saveAndValidate)) return true;
  if (auto* threads = dynamic_cast<wxTextCtrl*>(GetWindow() ? GetWindow()->FindWindow(IDC_GENERAL_THREADS) : nullptr))
    threads->SelectAll();
  return false;
}

CPageLogConfigWindow::CPageLogConfigWindow(CPageLogConfig& page) : CSettingsPageWindow(page), m_log(page) {}

plat::gui::PropertyPage& PageOf(CPageGenericConfig& page) { return KeptWindowHalf<CPageGenericConfigWindow>(page); }
plat::gui::PropertyPage& PageOf(CPageLogConfig& page) { return KeptWindowHalf<CPageLogConfigWindow>(page); }

void AddSettingsPages(plat::gui::PropertySheet& sheet, CConfigDest& profile) {
  sheet.AddPage(&PageOf(profile.GenericPage()));
  sheet.AddPage(&PageOf(profile.LogPage()));
}
