#pragma once
// The user interface speaks Japanese whatever the caller's LANG: the process runs under the
// ja_JP.UTF-8 locale (so the toolkit's GTK dialogs, such as the file dialog, use their Japanese
// texts) with wx's own Japanese translations (the wxstd catalog) for stock buttons and message
// boxes.
namespace plat::gui {
// Call on the user-interface thread once wx has started (GTK's start-up sets the locale from
// the environment) and before any window is shown; calling again re-applies the locale. False,
// with a line on standard error, when the locale is not installed: the windows then keep the
// toolkit's English texts.
bool UseJapaneseUi();
}  // namespace plat::gui
