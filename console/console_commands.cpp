/*
 * Keeps a fixed table that maps each console command id to its name, an availability class and a
 * flag. Lookups scan the table. GetCommandUiState turns the frame's FrameViewState into the
 * enabled and checked state for one command. IsCommandRefusedDuringRun tells which commands are
 * refused while a run is going on. SplitCommandString separates a command string into its tip and
 * its label.
 */
#include "console/console_commands.h"

#include <iterator>

#include "console/command_ids.h"

namespace {
using A = CommandAvailability;
constexpr ConsoleCommand kCommands[] = {
    {ID_SERVER_NEW, "ID_SERVER_NEW", A::Idle, true},
    {ID_SERVER_OPEN, "ID_SERVER_OPEN", A::Idle, true},
    {ID_SERVER_SAVE, "ID_SERVER_SAVE", A::Idle, true},
    {ID_EXIT, "ID_EXIT", A::Idle, true},
    {ID_SERVER_ADD, "ID_SERVER_ADD", A::Idle, true},
    {ID_SERVER_DELETE, "ID_SERVER_DELETE", A::Idle, true},
    {ID_SERVER_EDIT, "ID_SERVER_EDIT", A::Idle, true},
    {ID_SHOW_STATUSBAR, "ID_SHOW_STATUSBAR", A::Check, true},
    {ID_HIDE, "ID_HIDE", A::Always, true},
    {ID_LIST_LARGEICON, "ID_LIST_LARGEICON", A::Check, true},
    {ID_LIST_SMALLICON, "ID_LIST_SMALLICON", A::Check, true},
    {ID_LIST_LIST, "ID_LIST_LIST", A::Check, true},
    {ID_LIST_DETAILS, "ID_LIST_DETAILS", A::Check, true},
    {ID_EXCLUDE, "ID_EXCLUDE", A::Idle, true},
    {ID_INCLUDE_ALL, "ID_INCLUDE_ALL", A::Idle, true},
    {ID_SCHEDULE_ADD, "ID_SCHEDULE_ADD", A::Always, true},
    {ID_SCHEDULE_DELETE, "ID_SCHEDULE_DELETE", A::Always, true},
    {ID_TRANSFER_START, "ID_TRANSFER_START", A::Idle, true},
    {ID_STOP, "ID_STOP", A::Stop, true},
    {ID_TRANSFER_WIZARD, "ID_TRANSFER_WIZARD", A::Idle, true},
    {ID_TRANSFER_SETTINGS, "ID_TRANSFER_SETTINGS", A::Idle, true},
    {ID_CONFIGURE, "ID_CONFIGURE", A::Idle, true},
    {ID_SHOW_HELP, "ID_SHOW_HELP", A::Always, true},
    {ID_APP_ABOUT, "ID_APP_ABOUT", A::Always, true},
    {ID_VIEW_BAND, "ID_VIEW_BAND", A::Always, false},
    {ID_CONSOLE_DATABASE, "ID_CONSOLE_DATABASE", A::Always, false},
    {ID_CONSOLE_TRANSFER, "ID_CONSOLE_TRANSFER", A::Always, false},
    {ID_CONSOLE_MENU, "ID_CONSOLE_MENU", A::Always, false},
    {ID_INVENTORY_VIEWER, "ID_INVENTORY_VIEWER", A::Always, false},
    {ID_NT_CONSOLE, "ID_NT_CONSOLE", A::Always, false},
};
}  // namespace

const ConsoleCommand* ConsoleCommandsBegin() { return std::begin(kCommands); }
const ConsoleCommand* ConsoleCommandsEnd() { return std::end(kCommands); }

// Linear scan that returns the first entry with the id, or nullptr for an id not in the table.
const ConsoleCommand* FindConsoleCommand(int id) {
  for (const ConsoleCommand& c : kCommands) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// An unknown id returns the default-built state. Idle follows commandsEnabled and Stop follows
// stopEnabled. Check sets only checked, from the style flag that matches the id. Always leaves
// both fields at their defaults.
CommandUiState GetCommandUiState(int id, const FrameViewState& s) {
  CommandUiState ui;
  const ConsoleCommand* c = FindConsoleCommand(id);
  if (c == nullptr) return ui;
  switch (c->availability) {
    case A::Idle: ui.enabled = s.commandsEnabled != FALSE; break;
    case A::Stop: ui.enabled = s.stopEnabled != FALSE; break;
    case A::Check:
      switch (id) {
        case ID_SHOW_STATUSBAR: ui.checked = s.statusBarShown != FALSE; break;
        case ID_LIST_LARGEICON: ui.checked = s.styleLargeIcon != FALSE; break;
        case ID_LIST_SMALLICON: ui.checked = s.styleSmallIcon != FALSE; break;
        case ID_LIST_LIST: ui.checked = s.styleList != FALSE; break;
        case ID_LIST_DETAILS: ui.checked = s.styleReport != FALSE; break;
        default: break;
      }
      break;
    case A::Always: break;
  }
  return ui;
}

// Example: ID_SERVER_ADD is refused, while ID_STOP (Stop), ID_HIDE (Always) and ID_TRANSFER_START
// are not.
bool IsCommandRefusedDuringRun(int id) {
  const ConsoleCommand* c = FindConsoleCommand(id);
  // The start command acts as Stop during a run.
  return c != nullptr && c->availability == A::Idle && id != ID_TRANSFER_START;
}

// Only the first newline splits the text. Example "Start the transfer\nStart" gives tip "Start the
// transfer" and label "Start". Text without a newline becomes the whole tip, with an empty label.
CommandTexts SplitCommandString(const std::string& text) {
  CommandTexts t;
  const std::size_t nl = text.find('\n');
  t.tip = text.substr(0, nl);
  if (nl != std::string::npos) t.label = text.substr(nl + 1);
  return t;
}
