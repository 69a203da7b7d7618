/*
 * Model of the general settings page: reading and writing the profile go through the
 * transfer_profile helpers for its three values. DoDataExchange fills or reads back the three
 * controls, but only while a window is bound. The thread count must pass ParseThreadCount, or the
 * exchange fails with RangeMessage and the focus on the field.
 */
#include "profiles/page_generic_config.h"

#include "platform/message_format.h"
#include "platform/string_table.h"
#include "profiles/profile_ui.h"
#include "profiles/transfer_profile_io.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kTabIcon = 3;
}  // namespace

CPageGenericConfig::CPageGenericConfig(const CProfileContext& context) : CSettingsPage(context, IDD, IDS_GENERAL_PAGE_TITLE, kTabIcon) {}

BOOL CPageGenericConfig::WriteProfile(plat::IniFile& ini) {
  // Values passed in the order stop-on-error, thread count, automatic exit.
  return transfer_profile::WriteGeneric(ini, {m_bStopOnError, m_nThreadCount, m_bAutoExit});
}

void CPageGenericConfig::ReadProfile(const plat::IniFile& ini) {
  transfer_profile::GenericSettings s;
  transfer_profile::ReadGeneric(ini, s);
  m_bStopOnError = s.stopOnError;
  m_nThreadCount = s.threadCount;
  m_bAutoExit = s.autoExit;
}

std::optional<int> CPageGenericConfig::ParseThreadCount(std::string_view text) {
  // Only spaces and tabs at either end are trimmed; for example " 12\t" becomes "12", which gives
  // 12.
  std::size_t b = text.find_first_not_of(" \t");
  std::size_t e = text.find_last_not_of(" \t");
  // Empty or all-blank text is refused; e is valid whenever b is.
  if (b == std::string_view::npos) return std::nullopt;
  text = text.substr(b, e - b + 1);
  // More than six characters, or any non-digit such as a sign or an inner space, is refused before
  // parsing. "0" and "65536" are then refused by the range, while "000005" gives 5.
  if (text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  int n = transfer_profile::ParseDecimal(text);
  if (n < kMinThreads || n > kMaxThreads) return std::nullopt;
  return n;
}

std::string CPageGenericConfig::RangeMessage() {
  return plat::FormatMessage(plat::LoadString(IDS_INT_RANGE), {std::int64_t{kMinThreads}, std::int64_t{kMaxThreads}});
}

bool CPageGenericConfig::DoDataExchange(bool save) {
  CDialogFields& f = Fields();
  // Without bound controls nothing is exchanged, and the members keep their values.
  if (!f.GetControls()) return true;
  if (!save) {
    // Any nonzero member shows as checked.
    f.SetCheck(IDC_GENERAL_STOP_ON_ERROR, m_bStopOnError != 0);
    f.SetText(IDC_GENERAL_THREADS, std::to_string(m_nThreadCount));
    f.SetCheck(IDC_AUTO_EXIT, m_bAutoExit != 0);
    return true;
  }
  m_bStopOnError = f.GetCheck(IDC_GENERAL_STOP_ON_ERROR);
  std::string text;
  // Text that code page 932 cannot hold and a bad number both get the range message.
  std::optional<int> count = f.GetText(IDC_GENERAL_THREADS, text) ? ParseThreadCount(text) : std::nullopt;
  if (!count) {
    Context().Ui().ShowMessage(f.GetControls(), RangeMessage(), GetTitle(), IProfileUi::Icon::Error);
    f.Focus(IDC_GENERAL_THREADS);
    // Stop-on-error has already been updated, but automatic exit is not read on failure.
    return false;
  }
  m_nThreadCount = *count;
  m_bAutoExit = f.GetCheck(IDC_AUTO_EXIT);
  return true;
}
