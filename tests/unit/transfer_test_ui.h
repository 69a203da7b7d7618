#pragma once
// A stand-in for the message boxes and file dialogs of profile pages and entry dialogs.
#include <deque>
#include <string>
#include <vector>

#include "profiles/item_dlg.h"

struct TransferTestUi : IProfileUi {
  struct Message {
    std::string text, caption;
    Icon icon;
  };
  std::vector<Message> messages;
  std::deque<bool> answers;  // AskYesNo replies, in order; No when empty
  int questions = 0;
  std::string pickedPath;  // BrowseFile's choice; "" cancels
  CFileDialogRequest lastRequest;

  void ShowMessage(IDialogControls*, const std::string& text, const std::string& caption, Icon icon) override {
    messages.push_back({text, caption, icon});
  }
  bool AskYesNo(IDialogControls*, const std::string& text, const std::string& caption, Icon icon, bool) override {
    messages.push_back({text, caption, icon});
    ++questions;
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest& request, std::string& path) override {
    lastRequest = request;
    path = pickedPath;
    return !pickedPath.empty();
  }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDOK; }
};
