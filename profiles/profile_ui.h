#pragma once
// How profile pages and entry dialogs talk to the user: message boxes, file dialogs and the
// delete confirmation. The pages and dialogs reach it through the context they were given
// (profiles/profile_context.h).
#include <initializer_list>
#include <string>
#include <vector>

class IDialogControls;

// What a file dialog of a profile page is asked to show.
struct CFileDialogRequest {
  bool bOpen = true;             // open dialog, else save dialog
  std::string strFilter;         // "text|pattern|...||"
  std::string strDefaultExt;     // added to a typed name without extension
  std::string strInitialDir;
  std::string strTitle;          // "" for the system's default title
  std::string strFileName;       // the name the dialog starts with
};

// parent: the controls of the shown dialog or page the question belongs to; null for the
// program's top window.
class IProfileUi {
 public:
  enum class Icon { Error, Warning, Information, Question };
  virtual ~IProfileUi() = default;
  virtual void ShowMessage(IDialogControls* parent, const std::string& text, const std::string& caption,
                           Icon icon) = 0;
  // Yes/No question; true for Yes.
  virtual bool AskYesNo(IDialogControls* parent, const std::string& text, const std::string& caption, Icon icon,
                        bool defaultNo = false) = 0;
  // Full path of the chosen file; false when cancelled. The save dialog asks before overwriting.
  virtual bool BrowseFile(IDialogControls* parent, const CFileDialogRequest& request, std::string& path) = 0;
  // A folder that exists, chosen under the title; false when cancelled (also where no folder
  // dialog can be shown).
  virtual bool BrowseFolder(IDialogControls* parent, const std::string& title, std::string& folder) {
    (void)parent, (void)title, (void)folder;
    return false;
  }
  // Confirmation before the named items are deleted: IDOK to delete, IDCANCEL to keep them.
  virtual int ConfirmDelete(IDialogControls* parent, const std::vector<std::string>& names) = 0;
};

// The fixed texts the profile dialogs offer, written in UTF-8, in code page 932.
std::vector<std::string> Cp932Texts(std::initializer_list<const char*> utf8);

