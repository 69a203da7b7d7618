#include "profiles/profile_key_item.h"

#include "platform/message_format.h"
#include "platform/string_table.h"
#include "profiles/profile_ini_text.h"

namespace {
constexpr UINT IDS_NO_NAME = 24;
constexpr UINT IDS_ALREADY_SET = 38;
constexpr UINT IDS_EDIT_ITEM = 54;
}  // namespace

BOOL CProfileKeyItem::ReadNameAndValue(const std::function<bool(const std::string&)>& nameTaken) {
  const std::string caption = plat::LoadString(IDS_EDIT_ITEM);
  std::string name, value;
  if (!ReadField(IDC_NAME, name, caption) || !ReadField(IDC_VALUE, value, caption)) return FALSE;
  if (name.empty()) return FailField(IDC_NAME, plat::LoadString(IDS_NO_NAME), caption);
  if (!profile_ini::IsStorableName(name)) return FailField(IDC_NAME, profile_ini::BadNameMessage(name), caption);
  if (nameTaken(name))
    return FailField(IDC_NAME, plat::FormatMessage(plat::LoadString(IDS_ALREADY_SET), {name}), caption);
  if (!profile_ini::IsStorableValue(value)) return FailField(IDC_VALUE, profile_ini::BadValueMessage(), caption);
  m_strName = name;
  m_strValue = value;
  return TRUE;
}
