#pragma once
// What the profile pages and dialogs reach the user and the application through: the questions
// and file dialogs, the dialogs' windows, the pages' windows, the profile folders and the icon
// table. Whoever makes a page or a dialog hands one in (the console its windows' context, a test
// its fakes); a page's entries and dialogs use their owner's. A part left null behaves as no
// window: nothing is shown, questions are answered No and Cancel, dialogs end with IDCANCEL, no
// folders and no icons.
#include <memory>
#include <string>

class CConfig;
class IConfigPageWindow;
class IDialogModelWindows;
class IProfileUi;

// What the pages take from the application: the profile folders read from the settings file at
// start and the positions of the icon table's entries in the shared 16x16 image list.
class IConfigAppResources {
 public:
  virtual ~IConfigAppResources() = default;
  // Position in the small image list of an icon-table entry.
  virtual int GetSmallImagePos(int nIconEntry) const = 0;
  // "InifileDirectory" of section "Directories" and of section "LocalDirectories".
  virtual std::string GetProfileDir() const = 0;
  virtual std::string GetLocalProfileDir() const = 0;
};

// Makes the window half a sheet shows for a page, chosen by the page's type (null: the base page).
using ConfigPageMaker = std::unique_ptr<IConfigPageWindow> (*)(CConfig& config);

struct CProfileContext {
  IProfileUi* pUi = nullptr;
  IDialogModelWindows* pWindows = nullptr;
  const IConfigAppResources* pResources = nullptr;
  ConfigPageMaker pMakePage = nullptr;

  // The parts, the null ones where none is given.
  IProfileUi& Ui() const;
  IDialogModelWindows& Windows() const;
  const IConfigAppResources& Resources() const;

  // The context without windows.
  static const CProfileContext& None();
};
