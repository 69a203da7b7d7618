#pragma once
// A property sheet that starts in wizard mode: one page at a time, Back / Next / Finish / Cancel.
// Pages choose the buttons with SetWizardButtons (PSWIZB_*), refuse activation to be skipped in the
// direction of travel, and steer Next and Back (kWizardStay, kWizardGoOn or a template id).
#include "platform/gui/property_sheet.h"

namespace plat::gui {
class WizardSheet : public PropertySheet {
 public:
  explicit WizardSheet(const std::string& caption, wxWindow* parent = nullptr, unsigned startPage = 0)
      : PropertySheet(caption, parent, startPage) {
    SetWizardMode(true);
  }
  explicit WizardSheet(unsigned captionId, wxWindow* parent = nullptr, unsigned startPage = 0)
      : PropertySheet(captionId, parent, startPage) {
    SetWizardMode(true);
  }
};
}  // namespace plat::gui
