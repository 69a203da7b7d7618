#include "profiles/profile_ui.h"

#include "platform/cp932.h"
#include "resources/resource_ids.h"  // IDCANCEL

namespace {
class CNullProfileUi : public IProfileUi {
 public:
  void ShowMessage(IDialogControls*, const std::string&, const std::string&, Icon) override {}
  bool AskYesNo(IDialogControls*, const std::string&, const std::string&, Icon, bool) override { return false; }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override { return false; }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDCANCEL; }
};

IProfileUi* g_pInstalled = nullptr;
IProfileUi* g_pScoped = nullptr;
}  // namespace

IProfileUi& ProfileUi() {
  static CNullProfileUi none;
  if (g_pScoped) return *g_pScoped;
  return g_pInstalled ? *g_pInstalled : none;
}

void InstallProfileUi(IProfileUi* ui) { g_pInstalled = ui; }

CProfileUiScope::CProfileUiScope(IProfileUi* ui) : m_pPrevious(g_pScoped) { g_pScoped = ui; }
CProfileUiScope::~CProfileUiScope() { g_pScoped = m_pPrevious; }

std::vector<std::string> Cp932Texts(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* text : utf8) out.push_back(plat::cp932::FromUtf8(text).value_or(std::string()));
  return out;
}
