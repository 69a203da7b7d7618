#pragma once
// The database profile ("Database.ini" by default) and its key-list page (1061): the keys that
// become the table's columns (CCatalogItem), the input and creation settings held by its two
// pages, the key statistics of the last run, the table file of the run in progress and the
// registration of that table after a completed run. The console view holds one for its whole
// life.
//
// Threads: the page, reading, writing and BuildCatalog run on the user-interface thread. During
// a run the builder's worker clears and fills the statistics and writes the table file; the view
// marks the profile busy for the run, and the operations that read or change the profile from
// the user-interface thread are refused meanwhile.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "database/db_config.h"
#include "database/key_stat.h"
#include "database/page_db_config.h"
#include "database/page_db_delete.h"
#include "database/page_db_input.h"
#include "profiles/config.h"
#include "resources/resource_ids.h"

class CCatalogItem;
class CCatalogRecord;
class CTableFileWriter;

class CConfigDB : public CConfig, public IKeyStatSource {
 public:
  enum : UINT { IDD = IDD_DATABASE_PAGE };
  // More keys than this make applying the page ask first.
  static constexpr int kMaxKeys = 254;
  enum : int { CATALOG_PROFILE_FORMAT = 0, CATALOG_NAMED_SECTION = 1, CATALOG_ALL_SECTIONS = 2 };

  explicit CConfigDB(const CProfileContext& context);
  ~CConfigDB() override;

  // ---- Overrides of the page base ----
  // Writes the whole file anew through a temporary file and a rename: a failed save leaves the
  // old file as it was. Refused (ERROR_BUSY) during a run.
  BOOL WriteProfile(const std::string& path) override;
  void ResetProfile() override;
  using CConfig::AddItem;
  int AddItem(std::unique_ptr<CItemDlg> pItem) override;
  // Never reopens a database profile at start.
  BOOL OpenRecentProfile() override { return TRUE; }
  // Refused during a run.
  BOOL OpenProfile(const std::string& path) override;
  int CompareItems(int column, CItemDlg* pA, CItemDlg* pB) const override;
  int SetItemRow(int row, CItemDlg* pItem) override;
  void InsertColumns() override;
  CItemDlg* CreateItem() override;
  BOOL ReadProfile() override;

  // ---- The key-list page ----
  // "全て追加(&V)" is greyed while there are no statistics.
  bool OnInitDialog() override;
  // Saving: the keys take the rows' order; with more than kMaxKeys keys the user is asked first
  // (No keeps the page open).
  bool DoDataExchange(bool bSaveAndValidate) override;
  void OnButtonDelete() override { OnRemoveItems(); }
  // After the question of a registered table, the base's removal with its confirmation.
  virtual void OnRemoveItems();
  // Offers a changed profile for saving, then makes an unnamed, modified profile of one key per
  // statistics entry (the settings stay).
  virtual void OnAddAllKeys();
  // The selected rows move; nothing moves when a selected row is already at the end it moves
  // to. The keys take the rows' order when the page's data are saved.
  virtual void OnMoveTop();
  virtual void OnMoveUp();
  virtual void OnMoveDown();
  virtual void OnMoveBottom();

  // ---- The profile's own operations ----
  // Replaces the key list by one key per statistics entry; the number of entries.
  virtual int AddAllDiscoveredKeys();
  virtual void SetInputPageDisabled(bool disabled) { m_pageInput.SetDisabled(disabled); }
  virtual void SetConfigPageDisabled(bool disabled) { m_pageConfig.SetDisabled(disabled); }
  virtual void SetDeletePageDisabled(bool disabled) { m_pageDelete.SetDisabled(disabled); }
  virtual int GetCatalogType() const { return m_pageInput.GetCatalogType(); }
  virtual bool IsAllSections() const { return m_pageInput.IsAllSections(); }
  virtual std::string GetCatalogSection() const { return m_pageInput.GetCatalogSection(); }
  virtual bool IsNamedSection() const { return m_pageInput.IsNamedSection(); }
  virtual bool IsCatalogProfileFormat() const { return m_pageInput.IsCatalogProfileFormat(); }
  // The question before keys are removed while the table is registered; false for No.
  virtual bool ConfirmRemoveItems();
  virtual std::string GetDSN() const { return m_pageConfig.GetDSN(); }
  virtual bool HasHeader() const { return m_pageConfig.HasHeader(); }
  virtual bool IsCreateDatabase() const { return m_pageConfig.IsCreateDatabase(); }
  // Registers the table of a completed run: data source, Schema.ini section, catalog entry.
  // False (with the last error) when the registration did not happen or failed; the run's table
  // file, Schema.ini and the data source are then as they were before the run
  // (TakeRegistrationFailure in catalog_registration.h tells why).
  virtual BOOL BuildCatalog();
  // The columns the registration gives another name than their own because it was taken, as
  // (name, Schema.ini name) pairs in column order.
  std::vector<std::pair<std::string, std::string>> RenamedColumns() const;
  virtual std::string GetTableName() const { return m_pageConfig.GetTableName(); }
  virtual void SetTableName(const std::string& name);
  virtual std::string GetOutputDir() const { return m_pageConfig.GetOutputDir(); }
  virtual void SetOutputDir(const std::string& folder);
  virtual std::string GetInputFile() const { return m_pageInput.GetInputFile(); }
  virtual void SetInputFile(const std::string& name);
  virtual std::string GetInputDir() const { return m_pageInput.GetInputDir(); }
  virtual void SetInputDir(const std::string& folder);
  // Unlinks every key and deletes every statistics entry.
  virtual void ClearKeyStats();
  // The first key whose name equals, ignoring case; -1 when none.
  virtual int FindItem(const std::string& keyName) const;
  CKeyStat* GetKeyStat(int index) const override;
  int GetKeyStatCount() const override;
  // The table file (the builder, on its worker). It is written under a temporary name: Commit
  // puts it in place of the previous table (false when that fails); Close without a commit
  // drops it and leaves the previous table as it was.
  virtual void CloseOutputFile();
  virtual BOOL CommitOutputFile();
  virtual BOOL WriteRecord(const CCatalogRecord& record);
  virtual BOOL WriteHeader();
  virtual BOOL OpenOutputFile();
  // Before a run: true when the run makes no table or no other data source of the catalog uses
  // its output folder; else false with the page's message (ERROR_BUSY).
  virtual bool CheckOutputFolderFree(std::string& message);
  // Before a run: true when the run registers no table (no table, no table or data source name),
  // or its table name is one the data source can serve and its data source name one ODBC
  // accepts; else false with the reason (ERROR_INVALID_NAME).
  virtual bool CheckTableNames(std::string& message);
  // One occurrence of a key with a value.
  virtual void AddKeyValue(const std::string& key, const std::string& value);
  virtual int FindKeyStat(const std::string& keyName) const;
  virtual void LinkKeyStat(CKeyStat* pStat);

  // Matches an inventory key against the key list: the first key of that name (ignoring case)
  // gives its position and, for a report key, the number of report keys before it (else -1).
  // hint is the position tried first (files list their keys mostly in the profile's order).
  bool MatchKey(const std::string& name, int hint, int& item, int& report) const;
  // The builder fixes the key list for a run's matching; Release goes back to the plain walk.
  void PrepareKeyMatching();
  void ReleaseKeyMatching() { m_aMatchKeys.clear(); }

  // The table file's path: the output folder, a separator unless it ends with one, the name.
  std::string GetTablePath() const;
  int GetRecordCount() const { return m_nRecordCount; }
  int GetLongestFolderLength() const { return m_nLongestFolder; }
  CCatalogItem* GetKey(int index) const;
  CPageDBInput& InputPage() { return m_pageInput; }
  CPageDBConfig& ConfigPage() { return m_pageConfig; }
  CPageDBDelete& DeletePage() { return m_pageDelete; }
  CDBSys* SystemRoot() { return &m_rootSystem; }
  CDBSys* UserRoot() { return &m_rootUser; }
  // Set by the view for the length of a database run.
  void SetRunInProgress(bool running) { m_bRunInProgress = running; }
  bool IsRunInProgress() const { return m_bRunInProgress; }

 private:
  BOOL RegisterTable();
  // Refuses a change during a run (ERROR_BUSY).
  bool RefusedDuringRun() const;
  // Puts the row's entry back at row `to` (after taking it out of row `from`), selected.
  void MoveRow(int from, int to);
  // The window's part of a move: the row focused and the list given the focus.
  void FocusListRow(int row);

  CPageDBInput m_pageInput;
  CPageDBConfig m_pageConfig;
  CPageDBDelete m_pageDelete;
  CDBSys m_rootUser;
  CDBSys m_rootSystem;
  std::vector<std::unique_ptr<CKeyStat>> m_aKeyStats;
  std::atomic<int> m_nKeyStatCount{0};  // read by the status bar during a run
  std::unique_ptr<CTableFileWriter> m_pOutputFile;
  int m_nRecordCount = 0;
  int m_nLongestFolder = 0;
  int m_nStatHint = 0;  // the statistics entry tried first for the next key
  struct MatchKeyEntry {
    std::string name;
    bool first;  // no earlier key has this name
    int report;  // report keys before it, -1 for no report key
  };
  std::vector<MatchKeyEntry> m_aMatchKeys;
  std::atomic<bool> m_bRunInProgress{false};
};
