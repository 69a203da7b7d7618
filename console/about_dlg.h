#pragma once
// The About box: the program's icon, title and version, and an OK button.
#include "resources/resource_ids.h"
#include <wx/dialog.h>

class CAboutDlg : public wxDialog {
 public:
  enum { IDD = IDD_ABOUT };
  explicit CAboutDlg(wxWindow* parent = nullptr);
};
