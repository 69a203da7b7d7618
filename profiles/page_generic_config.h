#pragma once
// Section [Generic] of a transfer profile and the model of its property page (1048): how many
// servers are handled at once, whether a server stops at its first failure, and the hidden
// automatic exit.
#include <optional>
#include <string>
#include <string_view>

#include "platform/private_profile.h"
#include "platform/win_types.h"
#include "profiles/settings_page.h"
#include "resources/resource_ids.h"

class CPageGenericConfig : public CSettingsPage {
 public:
  enum : UINT { IDD = IDD_GENERIC_PAGE };
  static constexpr int kMinThreads = 1;
  static constexpr int kMaxThreads = 65535;

  explicit CPageGenericConfig(const CProfileContext& context);

  // FALSE when the document refused a value.
  virtual BOOL WriteProfile(plat::IniFile& ini);
  virtual void ReadProfile(const plat::IniFile& ini);

  int m_bStopOnError = 0;
  int m_nThreadCount = 5;
  int m_bAutoExit = 0;

  // The thread count typed into the page: a whole number from 1 to 65535, else nullopt.
  static std::optional<int> ParseThreadCount(std::string_view text);
  // The message that refuses another value.
  static std::string RangeMessage();

  // A thread count out of range is refused with RangeMessage, the focus on its field.
  bool DoDataExchange(bool saveAndValidate) override;
};
