/*
 * Supplies what a profile context hands out for a part that was left null. The user interface
 * shows nothing and answers No, false or IDCANCEL, the dialog windows end at once with IDCANCEL,
 * and the resources give no folders and no icon positions. Each accessor returns the given part or
 * a function-local static object that is made on first use and shared by every context.
 */
#include "profiles/profile_context.h"

#include "profiles/dialog_model.h"
#include "profiles/profile_ui.h"
#include "resources/resource_ids.h"  // IDCANCEL

namespace {
class CNullProfileUi : public IProfileUi {
 public:
  void ShowMessage(IDialogControls*, const std::string&, const std::string&, Icon) override {}
  bool AskYesNo(IDialogControls*, const std::string&, const std::string&, Icon, bool) override { return false; }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override { return false; }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDCANCEL; }
};

class CNullDialogWindows : public IDialogModelWindows {
 public:
  int RunDialog(CDialogModel&) override { return IDCANCEL; }
  int RunSheet(CDialogModel&) override { return IDCANCEL; }
  int ConfirmDeleteWithoutNote(IDialogControls*, const std::vector<std::string>&) override { return IDCANCEL; }
};

class CNoResources : public IConfigAppResources {
 public:
  // Position -1 for every entry.
  int GetSmallImagePos(int) const override { return -1; }
  std::string GetProfileDir() const override { return std::string(); }
  std::string GetLocalProfileDir() const override { return std::string(); }
};
}  // namespace

IProfileUi& CProfileContext::Ui() const {
  static CNullProfileUi none;
  // The pointer is checked on each call, so a part assigned later is used from then on.
  return pUi ? *pUi : none;
}

IDialogModelWindows& CProfileContext::Windows() const {
  static CNullDialogWindows none;
  return pWindows ? *pWindows : none;
}

const IConfigAppResources& CProfileContext::Resources() const {
  static const CNoResources none;
  return pResources ? *pResources : none;
}

const CProfileContext& CProfileContext::None() {
  // Default member initializers leave all four pointers null, so every accessor of this context
  // returns the objects above.
  static const CProfileContext none;
  return none;
}
