#pragma once
// The command table of the consoles: every command id with its availability. The view routes a
// command to its handler by id; the frame and the ribbon take a command's enabled and checked
// state from here and from the view's flags.
#include <string>

#include "console/frame_view.h"

enum class CommandAvailability {
  Idle,    // only while no run is in progress (m_bCommandsEnabled)
  Stop,    // while Stop is available (m_bStopEnabled)
  Check,   // always, with a check mark from the view
  Always,  // always
};

struct ConsoleCommand {
  int id;
  const char* name;
  CommandAvailability availability;
  bool ribbon;  // shown on the ribbon
};

// The table in the order of the command list; the database console's commands are not in it.
const ConsoleCommand* FindConsoleCommand(int id);
const ConsoleCommand* ConsoleCommandsBegin();
const ConsoleCommand* ConsoleCommandsEnd();

// The enabled and checked state of a command in the view's state. Commands outside the table
// are enabled and unchecked.
struct CommandUiState {
  bool enabled = true;
  bool checked = false;
};
CommandUiState GetCommandUiState(int id, const FrameViewState& state);

// The commands that change a profile, the rows or the run: refused while a run is in progress
// even when they arrive by another way than the ribbon (an embedding host).
bool IsCommandRefusedDuringRun(int id);

// The tip (first line) and the label (second line, trailing blanks kept) of a command's string.
struct CommandTexts {
  std::string tip;
  std::string label;
};
CommandTexts SplitCommandString(const std::string& text);
