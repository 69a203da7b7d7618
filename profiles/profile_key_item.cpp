/*
 * Reads an INI key entry's dialog back and checks the name, then the value, stopping at the first
 * refusal.
 */
#include "profiles/profile_key_item.h"

#include "platform/message_format.h"
#include "platform/string_table.h"
#include "profiles/profile_ini_text.h"
#include "resources/resource_ids.h"

BOOL CProfileKeyItem::ReadNameAndValue(const std::function<bool(const std::string&)>& nameTaken) {
  const std::string caption = plat::LoadString(IDS_EDIT_ITEM);
  std::string name, value;
  // If either field cannot be read, the function returns FALSE before any check runs.
  if (!ReadField(IDC_ITEM_NAME, name, caption) || !ReadField(IDC_ITEM_VALUE, value, caption)) return FALSE;
  if (name.empty()) return FailField(IDC_ITEM_NAME, plat::LoadString(IDS_NO_NAME), caption);
  if (!profile_ini::IsStorableName(name)) return FailField(IDC_ITEM_NAME, profile_ini::BadNameMessage(name), caption);
  // The caller's duplicate test runs only after the name is known to be storable.
  if (nameTaken(name))
    return FailField(IDC_ITEM_NAME, plat::FormatMessage(plat::LoadString(IDS_ALREADY_SET), {name}), caption);
  if (!profile_ini::IsStorableValue(value)) return FailField(IDC_ITEM_VALUE, profile_ini::BadValueMessage(), caption);
  // The members change only after every check has passed.
  m_strName = name;
  m_strValue = value;
  return TRUE;
}
