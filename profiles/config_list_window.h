#pragma once
// A wxListCtrl as the list control of a profile page's rows (CConfigListCtrl).
#include "profiles/config_list_ctrl.h"

class wxImageList;
class wxListCtrl;

// Shows the rows in the control with the shared image list (not owned; may be null).
void AttachList(CConfigListCtrl& rows, wxListCtrl* control, wxImageList* images);
// The control the rows are shown in (null when none).
wxListCtrl* ListCtrlOf(const CConfigListCtrl& rows);
