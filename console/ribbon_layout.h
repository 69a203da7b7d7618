#pragma once
// The ribbon's tabs, groups and large buttons in order, with the image strip of each group.
// Buttons take their texts from the string of their command id ("description\nlabel").
#include <string>
#include <vector>

struct RibbonGroupLayout {
  const char* caption;  // UTF-8
  std::vector<int> commands;
  int imageId;  // the group's PNG strip: one 32x32 image per command, in order
};

struct RibbonTabLayout {
  const char* caption;  // UTF-8, with its "(&X)" key
  std::vector<RibbonGroupLayout> groups;
};

const std::vector<RibbonTabLayout>& RibbonLayout();

// The width of every ribbon button, and the band the view keeps free for the ribbon.
constexpr int kRibbonButtonWidth = 76;
constexpr int kRibbonIconSize = 32;

// What a caption shows: the "&" of its key letter dropped, trailing blanks cut (UTF-8).
std::string RibbonCaption(const std::string& text);
// The key letter of a caption (the character after a single "&", upper case), 0 without one.
char RibbonMnemonic(const std::string& text);
// Where Tab moves the keyboard focus among the buttons of the shown tab (`enabled`: one flag a
// button, in order) from the button at `current`: the next (or, going back, the previous) enabled
// one. From -1, the focus enters from outside the ribbon at the first (or the last) enabled button.
// -1 when it runs past the end and leaves the ribbon.
int NextRibbonFocus(const std::vector<bool>& enabled, int current, bool forward);
// The file of a ribbon image beside the library ("<folder>/ribbon/ribbon_<id>.png", UTF-8).
std::string RibbonImagePath(const std::string& moduleDirUtf8, int imageId);
