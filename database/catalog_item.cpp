/*
 * The key entry of a database profile holds a key name, a data type, an alias, report and length
 * flags, and a given length, and also acts as its own edit dialog. SetKeyName derives an alias
 * through kReplacements when the entry has none. ReadExtraValues loads the "@" keys of the key's
 * section from the profile file. GetMaxLength and GetCount come from a linked CKeyStat unless a
 * length was given. OnInitDialog fills the fields from the members. On save, DoDataExchange reads
 * and checks every field, and writes the members only after every check has passed, so a refused
 * edit leaves the entry as it was.
 */
#include "database/catalog_item.h"

#include "database/key_stat.h"
#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/message_format.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "profiles/config.h"
#include "resources/resource_ids.h"

namespace {

// Characters of a key name that a display name replaces. The backquote is refused in an alias
// like the others, so a derived alias never holds it either.
struct Replacement {
  char from;
  char to;
};
// Only single-byte characters are looked up here, and the first matching pair wins. Each character
// is replaced once, so '`' becomes '\'' and is not turned again into '*'.
constexpr Replacement kReplacements[] = {
    {'!', '@'}, {'"', '#'}, {'\'', '*'}, {'.', '_'}, {'[', '('}, {']', ')'}, {'`', '\''},
};

// Parses digits only; anything else, or a number too large, gives 0.
int ParseUnsigned(const std::string& text) {
  // Empty text gives 0, the same as text that is refused.
  if (text.empty()) return 0;
  long long value = 0;
  for (char c : text) {
    // A sign, a space or any other non-digit refuses the whole text: "12a" gives 0, not 12.
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // The check runs after each digit, so the long long can never overflow. "2147483647" passes,
    // while "2147483648" gives 0.
    if (value > 0x7FFFFFFF) return 0;
  }
  return static_cast<int>(value);
}
}  // namespace

CCatalogItem::CCatalogItem() : CItemDlg(IDD) {}

CCatalogItem::~CCatalogItem() { RemoveExtraValues(); }

std::string CCatalogItem::GetValue() const {
  // Only the returned text falls back to the string-table type. The stored member stays empty, so
  // ShowDataType still sees that no type was chosen.
  return m_strValue.empty() ? plat::LoadString(IDS_CHAR) : m_strValue;
}

std::string CCatalogItem::DeriveAlias(const std::string& keyName) {
  std::string alias;
  bool replaced = false;
  for (std::size_t i = 0; i < keyName.size();) {
    // Code page 932 trail bytes can have the value of '[', ']' or '`'. The walk steps over each
    // whole character so that such a byte is never replaced.
    const std::size_t len = plat::cp932::CharLen(keyName, i);
    char c = keyName[i];
    if (len == 1) {
      for (const Replacement& r : kReplacements) {
        if (c == r.from) {
          c = r.to;
          replaced = true;
          break;
        }
      }
      alias += c;
    } else {
      alias.append(keyName, i, len);
    }
    i += len;
  }
  // An alias is returned only when something was replaced. For example, "a.b[1]" gives "a_b(1)",
  // while "name" gives "", so the display name falls back to the key name.
  return replaced ? alias : std::string();
}

void CCatalogItem::SetKeyName(const std::string& name) {
  m_strName = name;
  // An alias that is already set is kept; only an empty alias is derived from the name.
  if (m_strAlias.empty()) m_strAlias = DeriveAlias(name);
}

void CCatalogItem::ReadExtraValues(const std::string& profilePath) {
  // Old values are cleared first, so reading again replaces the list instead of adding duplicates.
  RemoveExtraValues();
  for (const std::string& key : plat::GetPrivateProfileKeyNames(m_strName, profilePath)) {
    // Only keys that start with '@' are taken, and the '@' is dropped from the name: "@Unit" is
    // stored as "Unit".
    if (key.empty() || key[0] != '@') continue;
    auto value = std::make_unique<CExValue>();
    value->SetName(key.substr(1));
    value->SetValue(plat::GetPrivateProfileString(m_strName, key, "", profilePath));
    m_exValues.push_back(std::move(value));
  }
}

int CCatalogItem::GetMaxLength() const {
  // A given length wins even when it is 0. Without a given length and without a linked stat, the
  // result is 0.
  if (IsLengthGiven()) return m_nGivenLength;
  return m_pKeyStat ? m_pKeyStat->GetMaxLength() : 0;
}

BOOL CCatalogItem::IsNumeric() const {
  const std::string type = GetValue();
  auto startsWith = [&](const char* prefix) {
    const std::string p(prefix);
    // Only a case-insensitive prefix is compared. "integer" and "Float8" count as numeric, while
    // "LongChar" does not.
    return type.size() >= p.size() && plat::cp932::EqualsNoCase(type.substr(0, p.size()), p);
  };
  return startsWith("Integer") || startsWith("Float");
}

int CCatalogItem::GetCount() const { return m_pKeyStat ? m_pKeyStat->GetCount() : 0; }

const std::vector<std::string>& CCatalogItem::DataTypes() {
  // The list is built once, on the first call. Its order is the order the dialog's list shows.
  static const std::vector<std::string> types = {"Char", "Integer", "Date", "Float", "LongChar"};
  return types;
}

void CCatalogItem::ShowDataType() {
  // Unlike GetValue, this stores the first type in the member, so the entry keeps that type from
  // here on.
  if (m_strValue.empty() && !DataTypes().empty()) m_strValue = DataTypes().front();
  Fields().SetText(IDC_ITEM_VALUE, m_strValue);
}

std::vector<std::string> CCatalogItem::GetKnownKeys() const {
  std::vector<std::string> keys;
  // An owner that does not implement IKeyStatSource yields an empty list; null stats are skipped.
  auto* source = dynamic_cast<IKeyStatSource*>(m_pOwner);
  if (!source) return keys;
  for (int i = 0; i < source->GetKeyStatCount(); ++i) {
    if (CKeyStat* stat = source->GetKeyStat(i)) keys.push_back(stat->GetKeyName());
  }
  return keys;
}

void CCatalogItem::OnSpecifyLength() { Fields().Enable(IDC_LENGTH, true); }

void CCatalogItem::OnComputeLength() {
  // The field is set to "0" and disabled. DoDataExchange then reads it as a given length of 0,
  // while the length flag is cleared.
  Fields().SetText(IDC_LENGTH, "0");
  Fields().Enable(IDC_LENGTH, false);
}

BOOL CCatalogItem::OnInitDialog() {
  // The base class runs first, before any field is written.
  CItemDlg::OnInitDialog();
  CDialogFields& f = Fields();
  f.SetText(IDC_ITEM_NAME, m_strName);
  f.SetText(IDC_ITEM_VALUE, GetValue());
  f.SetText(IDC_ALIAS, m_strAlias);
  f.SetText(IDC_LENGTH, std::to_string(static_cast<unsigned>(m_nGivenLength)));
  f.SetCheck(IDC_KEY_REPORT, IsReportKey() ? 1 : 0);
  // This writes the type field a second time, after the line that set it from GetValue.
  ShowDataType();
  // The two radio buttons mirror the length flag, and the length field can be edited only when a
  // length is given.
  const bool given = IsLengthGiven();
  f.SetCheck(IDC_SPECIFY_LENGTH, given ? 1 : 0);
  f.SetCheck(IDC_COMPUTE_LENGTH, given ? 0 : 1);
  f.Enable(IDC_LENGTH, given);
  return TRUE;
}

std::string CCatalogItem::GetDialogCaption() const {
  // Dialog texts are UTF-8; the caption is converted to code page 932 like the entry's other text.
  return plat::cp932::FromUtf8(plat::DialogText(IDD_CATALOG_ITEM, IDT_CAPTION)).value();
}

BOOL CCatalogItem::DoDataExchange(BOOL bSaveAndValidate) {
  // Loading does nothing here, because OnInitDialog has already filled the fields.
  if (!bSaveAndValidate) return TRUE;
  const std::string caption = GetDialogCaption();
  std::string length, keyName, dataType, alias;
  if (!ReadField(IDC_LENGTH, length, caption) || !ReadField(IDC_ITEM_NAME, keyName, caption) ||
      !ReadField(IDC_ITEM_VALUE, dataType, caption) || !ReadField(IDC_ALIAS, alias, caption))
    return FALSE;
  // The length is parsed before the checks, but it is stored only at the end. A length that is not
  // all digits becomes 0.
  const int givenLength = ParseUnsigned(length);
  if (keyName.empty()) return FailField(IDC_ITEM_NAME, plat::LoadString(IDS_KEY_NAME_MISSING), caption);
  if (dataType.empty()) return FailField(IDC_ITEM_VALUE, plat::LoadString(IDS_DATA_TYPE_MISSING), caption);
  // The entry passes itself, so keeping its own name is not taken as a duplicate.
  if (m_pOwner && m_pOwner->ItemNameExists(keyName, this))
    return FailField(IDC_ITEM_NAME, plat::FormatMessage(plat::LoadString(IDS_ALREADY_SET), {keyName}), caption);
  const std::string refused = plat::LoadString(IDS_ALIAS_CHARS);
  // Each refused character is searched for with the code page 932 aware Find, so a double-byte
  // character whose trail byte has the same value is not counted as that character.
  for (char c : refused) {
    if (plat::cp932::Find(alias, c) != std::string::npos)
      return FailField(IDC_ALIAS, plat::FormatMessage(plat::LoadString(IDS_ALIAS_CHARS_REFUSED), {refused}), caption);
  }
  CDialogFields& f = Fields();
  // Only the report bit changes here; all other flag bits are kept.
  m_nFlags = f.GetCheck(IDC_KEY_REPORT) ? (m_nFlags | FLAG_REPORT) : (m_nFlags & ~FLAG_REPORT);
  // When neither radio button is checked, the length flag is left unchanged.
  if (f.GetCheck(IDC_SPECIFY_LENGTH)) m_nFlags |= FLAG_LENGTH_GIVEN;
  else if (f.GetCheck(IDC_COMPUTE_LENGTH)) m_nFlags &= ~FLAG_LENGTH_GIVEN;
  // Every check has passed by this point, so the members change together.
  m_strName = keyName;
  m_strValue = dataType;
  m_strAlias = alias;
  m_nGivenLength = givenLength;
  return TRUE;
}
