#pragma once
// The notes of a finished database run for the person at the window: how many there were, and
// each one in a text that scrolls and can be copied.
#include <string>
#include <vector>

class wxWindow;

// Shows the notes (code page 932, one each) in a modal dialog under caption; returns when it closes.
void ShowRunNotes(wxWindow* parent, const std::string& caption, const std::vector<std::string>& notes);
