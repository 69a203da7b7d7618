#pragma once
// The window layer's parts of the profile models and what they take from the application: the
// profile questions (message boxes, file dialogs), the entries' dialogs and sheets, the advanced
// settings' and the server list's dialogs, the pages' windows, the profile folders and the icon
// table, as the context handed to the console's profile pages. Built once by its owner (the
// application object; the window tests' main).
#include <memory>

#include "profiles/profile_context.h"

class CProfileWindows {
 public:
  CProfileWindows();
  ~CProfileWindows();
  CProfileWindows(const CProfileWindows&) = delete;
  CProfileWindows& operator=(const CProfileWindows&) = delete;

  const CProfileContext& Context() const { return m_context; }

 private:
  std::unique_ptr<IDialogModelWindows> m_pWindows;
  std::unique_ptr<IConfigAppResources> m_pResources;
  CProfileContext m_context;
};
