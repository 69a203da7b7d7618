#pragma once
// The window halves of a transfer profile's settings pages: property pages that a sheet shows
// for the models, binding their fields to the controls they build and forwarding the hooks.
#include <memory>

#include "platform/gui/property_page.h"
#include "profiles/settings_page.h"

namespace plat::gui {
class PropertySheet;
}
class CConfigDest;
class CPageGenericConfig;
class CPageLogConfig;

class CSettingsPageWindow : public plat::gui::PropertyPage, public IConfigPageWindow {
 public:
  explicit CSettingsPageWindow(CSettingsPage& page);

  // Builds the controls (BuildControls) and binds the model's fields to them.
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool saveAndValidate) override;
  bool OnSetActive() override;
  void OnDestroyWindow() override;

 protected:
  virtual void BuildControls(wxWindow* parent) = 0;

 private:
  CSettingsPage& m_page;
};

// [Generic] (1048).
class CPageGenericConfigWindow : public CSettingsPageWindow {
 public:
  explicit CPageGenericConfigWindow(CPageGenericConfig& page);
  // A refused thread count is selected for typing over.
  bool DoDataExchange(bool saveAndValidate) override;

 protected:
  void BuildControls(wxWindow* parent) override;
};

// [Log] (1047).
class CPageLogConfigWindow : public CSettingsPageWindow {
 public:
  explicit CPageLogConfigWindow(CPageLogConfig& page);

 protected:
  void BuildControls(wxWindow* parent) override;

 private:
  // The folder chosen for the log folder field.
  void OnBrowse();
  CPageLogConfig& m_log;
};

// The window half of kind Window that a model keeps, made on first use.
template <class Window, class Model>
Window& KeptWindowHalf(Model& page) {
  if (auto* window = dynamic_cast<Window*>(page.GetWindowHalf())) return *window;
  auto made = std::make_unique<Window>(page);
  Window& kept = *made;
  page.SetWindowHalf(std::move(made));
  return kept;
}

// The pages a sheet shows for the models (made on first use, kept by the models).
plat::gui::PropertyPage& PageOf(CPageGenericConfig& page);
plat::gui::PropertyPage& PageOf(CPageLogConfig& page);
// Adds the transfer profile's generic page and then its log page.
void AddSettingsPages(plat::gui::PropertySheet& sheet, CConfigDest& profile);
