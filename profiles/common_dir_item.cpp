/*
 * Builds the directory entries of a general profile for dialog 1017 and reads back their id and
 * directory, refusing an id that another entry of the owner page already uses.
 */
#include "profiles/common_dir_item.h"

#include "profiles/config.h"

const char* const CCommonDirItem::kDirectoryIds[11] = {
    "XCURDIR",           "XCURDIR32",        "PackageDirectory", "InifileDirectory",
    "LoggingDirectory",  "ClassDirectory",   "ScriptDirectory",  "SetupDirectory",
    "ManagementDirectory", "CURDIR",         "CURDIR32"};

CCommonDirItem::CCommonDirItem() : CProfileKeyItem(IDD) {}

CCommonDirItem::~CCommonDirItem() = default;

BOOL CCommonDirItem::DoDataExchange(BOOL bSaveAndValidate) {
  // Showing the values needs no check, so only reading back validates.
  if (!bSaveAndValidate) return TRUE;
  return ReadNameAndValue([this](const std::string& name) { return m_pOwner && m_pOwner->ItemNameExists(name, this); });
}
