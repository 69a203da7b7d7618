#pragma once
// Base of the settings pages a profile holds (its [Generic] and [Log] pages): title, tab icon,
// the hidden state and the controls' values in Fields(), without a window. The window half
// (the window layer's CSettingsPageWindow, kept here once made) forwards a sheet's hooks.
#include <memory>
#include <string>

#include "platform/win_types.h"
#include "profiles/dialog_controls.h"
#include "profiles/page_view.h"
#include "profiles/profile_context.h"

class CSettingsPage {
 public:
  // The context of the profile that holds the page.
  CSettingsPage(const CProfileContext& context, UINT nTemplateId, UINT nTitleId, int nTabIcon);
  virtual ~CSettingsPage();
  CSettingsPage(const CSettingsPage&) = delete;
  CSettingsPage& operator=(const CSettingsPage&) = delete;

  UINT GetTemplateId() const { return m_nTemplateId; }
  const std::string& GetTitle() const { return m_strTitle; }
  // The icon-table entry of the tab.
  int GetTabIcon() const { return m_nTabIcon; }

  // A hidden page refuses to become active, so a wizard skips it.
  virtual void SetHidden(bool hidden) { m_bHidden = hidden ? 1 : 0; }
  // Moves the members into the controls (false) or back, checking them (true); true while no
  // window is shown.
  virtual bool DoDataExchange(bool saveAndValidate) = 0;
  // After the controls are made and filled.
  virtual bool OnInitDialog() { return true; }
  virtual bool OnSetActive() { return !m_bHidden; }

  const CProfileContext& Context() const { return m_context; }
  CDialogFields& Fields() { return m_fields; }
  void SetWindowHalf(std::unique_ptr<IConfigPageWindow> pWindow);
  IConfigPageWindow* GetWindowHalf() const { return m_pWindowHalf.get(); }

  int m_bHidden = 0;

 private:
  CProfileContext m_context;
  UINT m_nTemplateId;
  std::string m_strTitle;
  int m_nTabIcon;
  CDialogFields m_fields;
  std::unique_ptr<IConfigPageWindow> m_pWindowHalf;  // last: goes first
};
