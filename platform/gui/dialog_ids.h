#pragma once
// Dialog results and the wizard's buttons, with the values the system's code compares.
#include "platform/gui/message_box.h"  // IDOK, IDCANCEL, IDYES, IDNO
#include "resources/resource_ids.h"  // ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH

// Which wizard buttons are available (SetWizardButtons).
enum : unsigned { PSWIZB_BACK = 0x1, PSWIZB_NEXT = 0x2, PSWIZB_FINISH = 0x4, PSWIZB_DISABLEDFINISH = 0x8 };

// Buttons of a sheet pressed from code (PressButton).
enum : int { PSBTN_BACK = 0, PSBTN_NEXT = 1, PSBTN_FINISH = 2, PSBTN_OK = 3, PSBTN_CANCEL = 5 };
