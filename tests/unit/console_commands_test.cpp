// The command table's availability, the command strings, the ribbon's captions, its button
// state images and style colours, and the viewer path's normalisation.
#include <gtest/gtest.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/console_commands.h"
#include "console/ribbon_layout.h"
#include "console/ribbon_theme.h"

namespace {

// Walks every table entry and compares two states: the defaults (idle) and a run in progress,
// where commands are off and Stop is on.
TEST(ConsoleCommandTableTest, AvailabilityByStateAndKind) {
  FrameViewState idle;
  FrameViewState running = idle;
  running.commandsEnabled = FALSE;
  running.stopEnabled = TRUE;
  for (const ConsoleCommand* c = ConsoleCommandsBegin(); c != ConsoleCommandsEnd(); ++c) {
    const CommandUiState a = GetCommandUiState(c->id, idle), b = GetCommandUiState(c->id, running);
    switch (c->availability) {
      case CommandAvailability::Idle:
        EXPECT_TRUE(a.enabled && !b.enabled) << c->name;
        // Idle-only commands are also refused during a run, except ID_TRANSFER_START, which is
        // not.
        EXPECT_EQ(IsCommandRefusedDuringRun(c->id), c->id != ID_TRANSFER_START) << c->name;
        break;
      case CommandAvailability::Stop: EXPECT_TRUE(!a.enabled && b.enabled) << c->name; break;
      // Any other availability is enabled in both states and never refused.
      default:
        EXPECT_TRUE(a.enabled && b.enabled) << c->name;
        EXPECT_FALSE(IsCommandRefusedDuringRun(c->id)) << c->name;
    }
  }
  // Exactly one list style is checked; the status bar's mark follows the view.
  FrameViewState s;
  s.styleReport = FALSE;
  s.styleList = TRUE;
  s.statusBarShown = FALSE;
  EXPECT_TRUE(GetCommandUiState(ID_LIST_LIST, s).checked);
  EXPECT_FALSE(GetCommandUiState(ID_LIST_DETAILS, s).checked);
  EXPECT_FALSE(GetCommandUiState(ID_SHOW_STATUSBAR, s).checked);
  // A command outside the table is left alone.
  EXPECT_TRUE(GetCommandUiState(4242, running).enabled);
  EXPECT_FALSE(IsCommandRefusedDuringRun(4242));
  // Every ribbon command is on the ribbon layout, and nothing else is.
  std::vector<int> onRibbon;
  // Flattens every group of every tab into one list; requiring a count of exactly one also rules
  // out a command placed twice.
  for (const auto& tab : RibbonLayout())
    for (const auto& group : tab.groups) onRibbon.insert(onRibbon.end(), group.commands.begin(), group.commands.end());
  for (const ConsoleCommand* c = ConsoleCommandsBegin(); c != ConsoleCommandsEnd(); ++c)
    EXPECT_EQ(std::count(onRibbon.begin(), onRibbon.end(), c->id), c->ribbon ? 1 : 0) << c->name;
}

TEST(ConsoleCommandTableTest, CommandStringsAndCaptions) {
  // The tip is the text before the newline, and the label keeps its trailing spaces; without a
  // newline the label is empty.
  EXPECT_EQ(SplitCommandString("tip\nlabel  ").tip, "tip");
  EXPECT_EQ(SplitCommandString("tip\nlabel  ").label, "label  ");
  EXPECT_EQ(SplitCommandString("only a tip").label, "");
  // Captions drop the "&" before a key letter, turn "&&" into a single "&", and lose trailing
  // spaces.
  EXPECT_EQ(RibbonCaption("開く(&O)    "), "開く(O)");
  EXPECT_EQ(RibbonCaption("A && B(&C)"), "A & B(C)");
  // The image path is the folder, then "ribbon/ribbon_", then the command id, then ".png".
  EXPECT_EQ(RibbonImagePath("/opt/v", 1090), "/opt/v/ribbon/ribbon_1090.png");
  // Key letters: the character after a single "&", upper case.
  EXPECT_EQ(RibbonMnemonic("転送(&T)"), 'T');
  EXPECT_EQ(RibbonMnemonic("開く(&o)    "), 'O');
  EXPECT_EQ(RibbonMnemonic("A && B(&C)"), 'C');
  // A doubled "&" marks no key letter, and a trailing "&" with nothing after it gives 0.
  EXPECT_EQ(RibbonMnemonic("A && B"), 0);
  EXPECT_EQ(RibbonMnemonic("end&"), 0);
}

// Each row lists enabled, selected, pressed, checked and popped with the expected state. With
// enabled set, all zeros give 0; checked with a selection gives 4, while checked without one gives
// 3, as popped does.
TEST(RibbonThemeTest, ButtonStateTable) {
  struct Case {
    bool enabled;
    int selected, pressed;
    bool checked, popped;
    int state;
  };
  const Case cases[] = {
      {false, 2, 0, false, false, 1}, {false, 3, 1, true, false, 1}, {false, 0, 0, false, false, 5},
      {false, 1, 0, true, false, 5},  {true, 0, 0, false, true, 3},  {true, 0, 0, true, false, 3},
      {true, 1, 0, true, false, 4},   {true, 0, 2, false, false, 2}, {true, 1, 3, true, false, 2},
      {true, 1, 0, false, false, 1},  {true, 1, 1, false, false, 2}, {true, 0, 1, false, false, 1},
      {true, 0, 0, false, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RibbonButtonState(c.enabled, c.selected, c.pressed, c.checked, c.popped), c.state)
        << c.enabled << c.selected << c.pressed << c.checked << c.popped;
  // Only these two neighbouring arguments are checked, and they map to different image names.
  EXPECT_STREQ(RibbonButtonImageName(32), "TOOLBARBUTTONS22");
  EXPECT_STREQ(RibbonButtonImageName(33), "TOOLBARBUTTONS50");
}

TEST(RibbonThemeTest, StyleColoursParseOrFail) {
  wxColour c;
  // Exactly three whitespace-separated integers from 0 to 255 are accepted, with tabs and outer
  // blanks allowed. A wrong count, an out-of-range value or non-numeric text returns false.
  EXPECT_TRUE(CRibbonStyle::ParseColour("62 62 62", c));
  EXPECT_EQ(c, wxColour(62, 62, 62));
  EXPECT_TRUE(CRibbonStyle::ParseColour("  255\t0 7 ", c));
  for (const char* bad : {"", "1 2", "1 2 3 4", "256 0 0", "-1 0 0", "a b c"})
    EXPECT_FALSE(CRibbonStyle::ParseColour(bad, c)) << bad;
  // The defaults are the style's own colours.
  RibbonStyleColours d;
  EXPECT_EQ(d.tabNormalText, wxColour(192, 192, 192));
  EXPECT_EQ(d.groupClientText, wxColour(62, 62, 62));
}

TEST(ViewerPathTest, TheLibrarysFolderIsResolved) {
  // The ".." after the library's file name removes that name, so the viewer resolves into the
  // library's folder; "." and doubled slashes collapse as well.
  EXPECT_EQ(consoleapp::NormalizePath("/opt/varnel/libMenvik2.so/../dovuz32"), "/opt/varnel/dovuz32");
  EXPECT_EQ(consoleapp::NormalizePath("/a/./b//c"), "/a/b/c");
}
}  // namespace
