// Registration of a completed run's table: the data source of the text driver with the table's
// Schema.ini section, and the data source, table and columns in the registry catalog. The run's
// table file is already in place; a registration that fails puts it, Schema.ini and the data
// source back as they were, and changes no catalog key.
#include "database/catalog_registration.h"

#include "platform/system_helpers.h"
#include "database/catalog_item.h"
#include "database/config_db.h"
#include "database/db_nodes.h"
#include "database/schema_snapshot.h"
#include "database/table_file_writer.h"
#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "platform/odbc_installer.h"
#include "platform/registry.h"

namespace {
constexpr DWORD kMaxScanRow = 25;
thread_local std::string t_failure;

BOOL FailWith(DWORD error, const std::string& text) {
  t_failure = text;
  return plat::Fail(error);
}
// Why the data source could not be made: the installer's words, that the driver is not
// registered, or (when the installer has nothing to say) the Schema.ini written first.
// Like the installer's words, the text is UTF-8.
std::string CreationFailure(const std::string& schemaPath) {
  const std::string installer = plat::odbc::ErrorText();
  if (!plat::odbc::DriverInstalled(plat::odbc::kTextDriverName))
    return plat::cp932::ToUtf8Lossy(plat::FormatMessage(plat::LoadString(IDS_DRIVER_NOT_REGISTERED),
                                                        {std::string(plat::odbc::kTextDriverName)}));
  return installer.empty() ? plat::cp932::ToUtf8Lossy(schemaPath) : installer;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> CConfigDB::RenamedColumns() const {
  std::vector<std::string> names;
  if (m_pageConfig.HasUniqueKey()) names.push_back(m_pageConfig.GetUniqueKeyName());
  for (int i = 0; i < GetItemCount(); ++i) {
    if (!GetKey(i)->GetName().empty()) names.push_back(GetKey(i)->GetDisplayName());
  }
  const std::vector<std::string> schema = CDBTable::SchemaColumnNames(names);
  std::vector<std::pair<std::string, std::string>> renamed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (CDBColumn::SchemaName(names[i]) != schema[i]) renamed.emplace_back(names[i], schema[i]);
  }
  return renamed;
}

std::string TakeRegistrationFailure() {
  std::string text;
  text.swap(t_failure);
  return text;
}

BOOL CConfigDB::BuildCatalog() {
  t_failure.clear();
  const BOOL registered = RegisterTable();
  if (m_pOutputFile) {
    // The run's table file stays only with its registration.
    const DWORD error = plat::GetLastError();
    if (!registered) m_pOutputFile->Revert();
    CloseOutputFile();
    plat::SetLastError(error);
  }
  return registered;
}

BOOL CConfigDB::RegisterTable() {
  if (!IsCreateDatabase()) return TRUE;
  if (GetDSN().empty() || GetTableName().empty()) return plat::Fail(ERROR_INVALID_PARAMETER);
  if (!CDBTable::IsServedName(GetTableName())) return plat::Fail(ERROR_INVALID_NAME);
  if (!CreateDirectoryTree(GetOutputDir()))
    return FailWith(plat::GetLastError(), plat::cp932::ToUtf8Lossy(GetOutputDir()));

  CDBSys root;
  root.SetSystem(m_pageConfig.IsSystem() ? TRUE : FALSE);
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

  // What the registration changes outside the catalog, to put back when a later step fails.
  CSchemaSnapshot schema;
  schema.Take(table->GetSchemaPath());
  plat::odbc::DataSourceSnapshot source;
  source.Take(ds->IsSystem() != FALSE, GetDSN());
  auto undo = [&](DWORD error, const std::string& text) {
    source.Restore();
    schema.Restore();
    return FailWith(error, text);
  };
  if (!root.CreateExternal()) return undo(plat::GetLastError(), CreationFailure(table->GetSchemaPath()));
  // The data source must answer a client with the table's rows.
  long long rows = 0;
  std::string why;
  if (!plat::odbc::CheckDataSource(GetDSN(), GetTableName(), rows, why))
    return undo(ERROR_OPEN_FAILED, "the data source cannot be opened: " + why);
  if (rows != m_nRecordCount)
    return undo(ERROR_INVALID_DATA, "the data source holds " + std::to_string(rows) + " rows of " +
                                        std::to_string(m_nRecordCount));
  // The catalog's keys are saved at once, all of them or none.
  plat::reg::Batch batch(root.GetRoot());
  if (!root.SaveAll()) return undo(plat::GetLastError(), "");
  if (const LONG rc = batch.Commit(); rc != ERROR_SUCCESS) return undo(static_cast<DWORD>(rc), "");
  source.Discard();
  return TRUE;
}
