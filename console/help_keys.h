#pragma once
// The help window's tabs (目次, 索引, 検索) by keys: Ctrl+Tab and Ctrl+PageDown show the next tab,
// Ctrl+Shift+Tab and Ctrl+PageUp the one before; Tab and Shift+Tab go round the row of tabs and
// the shown tab's controls (never to a window that shows no focus), and on the row of tabs Left
// and Right choose the tab.
class wxHtmlHelpFrame;

void LetKeysChooseHelpTabs(wxHtmlHelpFrame& frame);
