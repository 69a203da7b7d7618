#pragma once
// The database pane of the console view: a tab control with its tabs at the bottom and two lists
// above them. "統計" (CDBItemList) lists the profile's keys with their counts, which grow during a
// run (refreshed every 100 files and at the end); "一覧" (CDBRecordList) shows the inventory files
// of the last run, one column per report key. The view creates the pane, gives it the profile,
// passes the run's events on and routes the key commands to it.
//
// Threads: everything here runs on the user-interface thread. The view turns a record into its
// cells (RecordCells) and the statistics into their cells (StatCells) on the builder's worker,
// where they belong to the run, and hands the copies over.
#include "resources/resource_ids.h"
#include <string>
#include <utility>
#include <vector>

#include <wx/listctrl.h>
#include <wx/notebook.h>

class CCatalogItem;
class CCatalogRecord;
class CConfigDB;
class CDBTabView;

// The owner of the pane: the console view's edit and context-menu operations.
class IDBPaneOwner {
 public:
  virtual ~IDBPaneOwner() = default;
  virtual void EditSelectedKeys() = 0;
  virtual void OnPaneContextMenu() {}
};

class CDBItemList : public wxListCtrl {
 public:
  enum : int { kRefreshEvery = 100 };
  // Count and longest value of every key, in key order.
  using StatCells = std::vector<std::pair<int, int>>;

  CDBItemList(CDBTabView* owner, wxWindow* parent, int id);

  virtual void SetOwner(CDBTabView* owner) { m_pOwner = owner; }
  virtual bool FillItems();
  virtual void BeginRun(int found);
  // The count and length cells (every kRefreshEvery files of a run, and at its end).
  virtual void ApplyStats(const StatCells& stats);
  virtual void EndRun();
  virtual void SetProfile(CConfigDB* profile) { m_pProfile = profile; }
  virtual void SetItemRow(int row, CCatalogItem* item);
  // column 0: display names, 4: counts, 5: previous counts, 6: key names of aliased keys;
  // others equal.
  static int Compare(int column, const CCatalogItem* a, const CCatalogItem* b);
  // The seven cells of a key's row.
  static std::vector<std::string> RowCells(const CCatalogItem& item);
  static StatCells CurrentStats(const CConfigDB& profile);
  // A header click: refused during a run, else sorted with the changing sign.
  void SortBy(int column);
  bool IsRunning() const { return m_bRunning; }
  int GetSortOrder() const { return m_nSortOrder; }
  CCatalogItem* GetRowItem(long row) const;

 private:
  CDBTabView* m_pOwner;
  int m_nSortOrder = -1;
  bool m_bRunning = false;
  CConfigDB* m_pProfile = nullptr;
};

class CDBRecordList : public wxListCtrl {
 public:
  // Column (report index) and value of every entry of a record that matched a report key.
  using RecordCells = std::vector<std::pair<int, std::string>>;

  CDBRecordList(CDBTabView* owner, wxWindow* parent, int id);

  virtual void SetOwner(CDBTabView* owner) { m_pOwner = owner; }
  // One column per report key; whether one was made.
  virtual bool RebuildColumns();
  // A row for a file with report values (none for no cells).
  virtual void AddRecord(const RecordCells& cells);
  virtual void OnFileFinished() {}
  // The columns widened to the records within the free space.
  virtual void EndRun();
  virtual void SetProfile(CConfigDB* profile) { m_pProfile = profile; }
  virtual void BeginRun(int /*found*/) { DeleteAllItems(); }
  static RecordCells CellsOf(const CCatalogRecord& record);

 private:
  CDBTabView* m_pOwner;
  CConfigDB* m_pProfile = nullptr;
};

class CDBTabView : public wxNotebook {
 public:

  CDBTabView(wxWindow* parent, int id = IDC_VIEW_PANE);
  ~CDBTabView() override;

  virtual void OnItemDoubleClick();
  virtual void SetOwner(IDBPaneOwner* owner) { m_pOwner = owner; }
  virtual void OnItemRightClick();
  // Each selected key's edit dialog in turn; true when one ended with OK. False on tab 1 or
  // without a profile.
  virtual bool EditSelected();
  // After the confirmation, the selected keys leave the profile; true when any did.
  virtual bool DeleteSelected();
  virtual bool Rebuild();
  virtual void OnRecordRead(const CDBRecordList::RecordCells& cells);
  virtual void OnFileFinished(const CDBItemList::StatCells* stats);
  virtual void EndRun();
  virtual void BeginRun(int found);
  virtual void SetProfile(CConfigDB* profile);
  // How the last run ended when it failed, shown in the statistics list's first column title
  // ("" clears it).
  void SetRunOutcome(const std::string& headline);
  const std::string& GetRunOutcome() const { return m_strRunOutcome; }

  CDBItemList& Items() { return *m_listItems; }
  CDBRecordList& Records() { return *m_listRecords; }
  bool HasRecordTab() const { return GetPageCount() > 1; }

 private:
  IDBPaneOwner* m_pOwner = nullptr;
  CDBRecordList* m_listRecords;
  CConfigDB* m_pProfile = nullptr;
  CDBItemList* m_listItems;
  std::string m_strRunOutcome;
};
