// Registration of a completed run's table: the data source of the text driver with the table's
// Schema.ini section, and the data source, table and columns in the registry catalog.
#include "console/system_helpers.h"
#include "database/catalog_item.h"
#include "database/config_db.h"
#include "database/db_nodes.h"
#include "platform/last_error.h"

namespace {
constexpr DWORD kMaxScanRow = 25;
}  // namespace

BOOL CConfigDB::BuildCatalog() {
  if (!IsCreateDatabase()) return TRUE;
  if (GetDSN().empty() || GetTableName().empty()) return plat::Fail(ERROR_INVALID_PARAMETER);
  if (!CDBTable::IsPlainFileName(GetTableName())) return plat::Fail(ERROR_INVALID_NAME);
  if (!CreateDirectoryTree(GetOutputDir())) return FALSE;

  CDBSys root;
  root.SetSystem(m_pageConfig.IsSystem() ? TRUE : FALSE);
  const bool dataSourceExisted = root.KeyExists(GetDSN()) != FALSE;
  auto* ds = static_cast<CDBDs*>(root.CreateChild(GetDSN()));
  root.AddChild(ds);
  auto* table = static_cast<CDBTable*>(ds->CreateChild(GetTableName()));
  ds->AddChild(table);

  if (!ds->SetPath(GetOutputDir())) return FALSE;
  ds->SetDescription(m_pageConfig.GetDescription());
  table->SetFolder(GetOutputDir());
  table->SetColNameHeader(HasHeader() ? "True" : "False");
  table->SetFormat("TabDelimited");
  table->SetMaxScanRow(kMaxScanRow);
  table->SetCharacterSet("OEM");
  table->SetDescription("Varnel Control Inventory");
  table->SetCount(static_cast<DWORD>(m_nRecordCount));

  if (m_pageConfig.HasUniqueKey()) {
    const std::string name = m_pageConfig.GetUniqueKeyName();
    table->SetUniqueKey(name);
    CDBColumn* column = table->CreateColumn(name, TRUE);
    table->AddChild(column);
    column->SetType("Char");
    column->SetSize(static_cast<DWORD>(m_nLongestFolder));
    column->SetCount(static_cast<DWORD>(m_nRecordCount));
  }
  for (int i = 0; i < GetItemCount(); ++i) {
    const CCatalogItem* key = GetKey(i);
    if (key->GetName().empty()) continue;
    CDBColumn* column = table->CreateColumn(key->GetName(), TRUE);
    table->AddChild(column);
    column->SetType(key->GetValue());
    column->SetReportFlag(key->IsReportKey() ? TRUE : FALSE);
    column->SetAlias(key->GetAlias());
    column->SetCount(static_cast<DWORD>(key->GetCount()));
    // A length given as 0 keeps the size the column started from.
    if (!(key->IsLengthGiven() && key->GetGivenLength() == 0)) column->SetSize(static_cast<DWORD>(key->GetMaxLength()));
    column->SetExValues(&key->GetExtraValues());
  }

  if (!root.CreateExternal()) return FALSE;
  if (!root.SaveAll()) {
    // A data source this registration made leaves no half-written key behind.
    const DWORD error = plat::GetLastError();
    if (!dataSourceExisted) ds->DeleteKey();
    return plat::Fail(error);
  }
  return TRUE;
}
