#pragma once
// An entry stored as one key of an INI profile (a directory id, a variable): reading its dialog
// back takes the name (1063) and the value (1064) and refuses an empty name, a name already taken
// and texts the profile file cannot hold, in that order.
#include <functional>
#include <string>

#include "profiles/item_dlg.h"

class CProfileKeyItem : public CItemDlg {
 public:
  using CItemDlg::CItemDlg;

 protected:
  // Stores the two texts and returns TRUE, or shows the refusal (caption string 54) and puts the
  // focus on the field.
  BOOL ReadNameAndValue(const std::function<bool(const std::string&)>& nameTaken);
};
