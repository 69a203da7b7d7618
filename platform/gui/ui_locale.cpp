#include "platform/gui/ui_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

namespace plat::gui {
namespace {
constexpr const char* kLocaleNames[] = {"ja_JP.UTF-8", "ja_JP.utf8"};

// wx's translations in Japanese, installed once: the stock labels and message boxes read them.
void InstallTranslations() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  wxLogNull quiet;  // a missing catalog is not worth a message box
  auto* translations = new wxTranslations;
  translations->SetLanguage(wxLANGUAGE_JAPANESE);
  if (!translations->AddStdCatalog())
    std::fprintf(stderr, "the toolkit's Japanese translations (wxstd) are not installed\n");
  wxTranslations::Set(translations);
}
}  // namespace

bool UseJapaneseUi() {
  const char* applied = nullptr;
  for (const char* name : kLocaleNames) {
    applied = std::setlocale(LC_ALL, name);
    if (applied) break;
  }
  if (!applied) {
    std::fprintf(stderr, "the ja_JP.UTF-8 locale is not installed: the toolkit's own texts stay English\n");
    return false;
  }
  // gettext puts LANGUAGE before the locale: GTK's own texts would follow a caller's LANGUAGE.
  setenv("LANGUAGE", "ja", 1);
  InstallTranslations();
  return true;
}
}  // namespace plat::gui
