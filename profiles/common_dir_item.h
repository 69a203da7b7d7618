#pragma once
// One directory entry of the general profile: a directory id (the name) and the directory on the
// servers (the value), edited in dialog 1017.
#include <string>

#include "profiles/profile_key_item.h"
#include "resources/resource_ids.h"

class CCommonDirItem : public CProfileKeyItem {
 public:
  enum : UINT { IDD = IDD_COMMON_DIR_ITEM };

  CCommonDirItem();
  ~CCommonDirItem() override;

  // The ids the name combo box offers, in its order.
  static const char* const kDirectoryIds[11];

  // Exchanges the id (1063) and the directory (1064); reading back refuses an empty id, an id
  // that the owner page already has (ignoring case) and texts the profile file cannot hold.
  BOOL DoDataExchange(BOOL bSaveAndValidate) override;
};
