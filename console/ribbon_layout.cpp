/*
 * Holds the ribbon's fixed table of tabs and groups, and the text and index helpers the ribbon bar
 * uses for captions, key letters, Tab order and image files. RibbonLayout builds its table once,
 * on the first call, and returns a reference to it. The caption helpers treat '&' as the
 * key-letter prefix and "&&" as a literal ampersand.
 */
#include "console/ribbon_layout.h"

#include "console/command_ids.h"

const std::vector<RibbonTabLayout>& RibbonLayout() {
  // The table is built on the first call and shared afterwards. The order of each group's command
  // list must match the order of the images in its PNG strip.
  static const std::vector<RibbonTabLayout> layout = {
      {"ファイル(&F)",
       {{"ファイル", {ID_SERVER_NEW, ID_SERVER_OPEN, ID_SERVER_SAVE}, IDB_RIBBON_FILE},
        {"終了", {ID_EXIT}, IDB_RIBBON_EXIT}}},
      {"編集(&E)", {{"サーバー", {ID_SERVER_ADD, ID_SERVER_DELETE, ID_SERVER_EDIT}, IDB_RIBBON_SERVER}}},
      {"表示(&V)",
       {{"ステータスバー", {ID_SHOW_STATUSBAR}, IDB_RIBBON_STATUS_BAR},
        {"ウィンドウ", {ID_HIDE}, IDB_RIBBON_WINDOW},
        {"リスト", {ID_LIST_LARGEICON, ID_LIST_SMALLICON, ID_LIST_LIST, ID_LIST_DETAILS}, IDB_RIBBON_LIST},
        {"対象", {ID_EXCLUDE, ID_INCLUDE_ALL}, IDB_RIBBON_TARGETS}}},
      {"転送(&T)",
       {{"スケジュール", {ID_SCHEDULE_ADD, ID_SCHEDULE_DELETE}, IDB_RIBBON_SCHEDULE},
        {"転送", {ID_TRANSFER_START, ID_STOP}, IDB_RIBBON_TRANSFER},
        {"設定", {ID_TRANSFER_WIZARD, ID_TRANSFER_SETTINGS}, IDB_RIBBON_SETTINGS},
        {"構成", {ID_CONFIGURE}, IDB_RIBBON_CONFIGURE}}},
      {"ヘルプ(&H)", {{"ヘルプ", {ID_SHOW_HELP, ID_APP_ABOUT}, IDB_RIBBON_HELP}}},
  };
  return layout;
}

std::string RibbonCaption(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // "&&" gives one literal '&'; a lone '&' is dropped, even one at the end. Example: "A&&B
      // &Save " gives "A&B Save".
      if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
      continue;
    }
    out += text[i];
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

char RibbonMnemonic(const std::string& text) {
  // The loop stops one short of the end, so a trailing '&' has no letter. The first single '&'
  // decides: a letter or digit after it is returned in upper case, and anything else (such as a
  // UTF-8 lead byte) gives 0 without looking further. Example: "&&x&s" gives 'S'.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    const char c = text[i + 1];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return 0;
  }
  return 0;
}

int NextRibbonFocus(const std::vector<bool>& enabled, int current, bool forward) {
  const int count = static_cast<int>(enabled.size());
  const int step = forward ? 1 : -1;
  // An out-of-range current starts just outside the list, so the first step lands on index 0 going
  // forward or on count-1 going back. Example: with {false,true,true} and -1 going forward, the
  // steps are 0 (disabled) and then 1, giving 1. From 2 going forward the result is -1, and an
  // empty list always gives -1.
  int i = current >= 0 && current < count ? current : (forward ? -1 : count);
  for (i += step; i >= 0 && i < count; i += step) {
    if (enabled[static_cast<std::size_t>(i)]) return i;
  }
  return -1;
}

std::string RibbonImagePath(const std::string& moduleDirUtf8, int imageId) {
  // The id is written in decimal. A folder that ends in '/' would give a doubled slash.
  return moduleDirUtf8 + "/ribbon/ribbon_" + std::to_string(imageId) + ".png";
}
