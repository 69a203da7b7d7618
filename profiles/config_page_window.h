#pragma once
// The window half of a profile page: a property page that a sheet shows for the model. It takes
// title and tab icon from the model, builds the path field, the subclass's controls, the entry
// list and the five buttons, binds the model's fields and rows to them and forwards the sheet's
// hooks to the model.
#include <memory>

#include "platform/gui/property_page.h"
#include "profiles/config.h"

class wxImageList;
class wxSizer;

class CConfigPage : public plat::gui::PropertyPage, public IConfigPageView, public IConfigPageWindow {
 public:
  explicit CConfigPage(CConfig& config);
  ~CConfigPage() override;

  CConfig& Model() const { return m_config; }

  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool saveAndValidate) override;
  bool OnSetActive() override;
  void OnDestroyWindow() override;

  bool IsInWizard() const override { return PropertyPage::IsInWizard(); }
  void EnableBackAndNext() override;
  void CancelToClose() override { PropertyPage::CancelToClose(); }

 protected:
  // The subclass's controls above the entry list (the sizer is the page's vertical sizer).
  virtual void CreateExtraControls(wxWindow* parent, wxSizer* pSizer);

 private:
  CConfig& m_config;
};

class CConfigDest;
class CConfigGeneral;

// The transfer profile's page: the two direction radio buttons above the entry list.
class CConfigDestPage : public CConfigPage {
 public:
  explicit CConfigDestPage(CConfigDest& config);

 protected:
  void CreateExtraControls(wxWindow* parent, wxSizer* pSizer) override;

 private:
  CConfigDest& m_dest;
};

// The general profile's page: the group "制御情報" with the two combo boxes and button 1062, and
// the list's label.
class CConfigGeneralPage : public CConfigPage {
 public:
  explicit CConfigGeneralPage(CConfigGeneral& config);

 protected:
  void CreateExtraControls(wxWindow* parent, wxSizer* pSizer) override;

 private:
  CConfigGeneral& m_general;
};

// The page a sheet shows for the model: its window half, made on first use by the maker of the
// model's context (the base page without one) and kept by the model.
plat::gui::PropertyPage& PageOf(CConfig& config);
// The shown page's window (null when not shown).
wxWindow* PageWindowOf(CConfig& config);
// The application's shared 16x16 image list, null before the start-up has made it.
wxImageList* ProfileSmallImages();
