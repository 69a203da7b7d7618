#pragma once
// The NT-console wizard: a notice page and a page with the list of target computers, its search
// (a short worker thread whose search finds nothing) and the dialog of search nodes, each a
// server-list profile file or a catalog profile folder.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/property_page.h"
#include "platform/gui/wizard_sheet.h"
#include "profiles/item_dlg.h"  // CDialogFields
#include "resources/resource_ids.h"

class wxDialog;
class wxGauge;
class wxListCtrl;
namespace plat::gui {
class WxUiDispatcher;
}

// One search node; it is its own edit dialog (1081 "検索するノード").
class CSearchNodeDlg {
 public:
  enum : int { IDD = IDD_NT_NODE };

  explicit CSearchNodeDlg(wxWindow* parent = nullptr) : m_pParent(parent) {}
  virtual ~CSearchNodeDlg() = default;

  virtual std::string GetLocation() const { return m_strLocation; }
  virtual bool IsCatalog() const { return m_bCatalog; }
  virtual void SetNode(bool catalog, const std::string& location) {
    m_bCatalog = catalog;
    m_strLocation = location;
  }
  // Runs the dialog: IDOK with the node changed, or IDCANCEL.
  virtual int DoModal();
  // The members into the controls.
  void OnInitDialog();
  // OK: takes the kind and the location; an empty location is refused (string 222) and the
  // dialog stays (false).
  bool OnOK();
  void OnBrowse();
  void SetParentWindow(wxWindow* parent) { m_pParent = parent; }
  CDialogFields& Fields() { return m_fields; }
  wxDialog* GetWindow() const { return m_pDialog; }

  bool m_bCatalog = false;
  std::string m_strLocation;

 private:
  wxWindow* m_pParent;
  wxDialog* m_pDialog = nullptr;
  CDialogFields m_fields;
};

// The list of search nodes (1080 "検索ノードの設定"); owns its nodes.
class CSearchNodeListDlg {
 public:
  enum : int { IDD = IDD_NT_NODE_LIST };

  CSearchNodeListDlg() = default;
  virtual ~CSearchNodeListDlg();
  CSearchNodeListDlg(const CSearchNodeListDlg&) = delete;
  CSearchNodeListDlg& operator=(const CSearchNodeListDlg&) = delete;

  // A server-list profile node for a path, a catalog node for a folder (none for "").
  virtual void AddNodes(const std::string& serverProfile, const std::string& catalogFolder);
  int DoModal(wxWindow* parent);
  void OnAdd();
  void OnEdit();
  void OnDelete();
  const std::vector<CSearchNodeDlg*>& Nodes() const { return m_aNodes; }
  wxDialog* GetWindow() const { return m_pDialog; }

 protected:
  // A new node for the add button.
  virtual CSearchNodeDlg* NewNode() { return new CSearchNodeDlg(); }

 private:
  void InsertRow(int row, const CSearchNodeDlg* node);

  wxListCtrl* m_listNodes = nullptr;
  std::vector<CSearchNodeDlg*> m_aNodes;
  wxDialog* m_pDialog = nullptr;
};

class CWizNtWelcome : public plat::gui::PropertyPage {
 public:
  enum : unsigned { IDD = IDD_NT_WELCOME };
  CWizNtWelcome();
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;

  std::string m_strNotice;
};

class CWizNtList : public plat::gui::PropertyPage {
 public:
  enum : unsigned { IDD = IDD_NT_SEARCH };
  CWizNtList();
  // Waits for the search threads it started: none outlives the page.
  ~CWizNtList() override;

  virtual void AddSearchNodes(const std::string& serverProfile, const std::string& catalogFolder) {
    m_dlgNodes.AddNodes(serverProfile, catalogFolder);
  }
  // The search of computers: finds nothing.
  virtual int SearchComputers() { return 0; }

  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  void OnDestroyWindow() override;
  void OnSearch();
  void OnTargets() { m_dlgNodes.DoModal(GetWindow()); }
  // Search threads started and not yet waited for.
  std::size_t GetSearchThreadCount() const { return m_threads.size(); }

  CSearchNodeListDlg m_dlgNodes;

 private:
  void JoinSearches();

  wxGauge* m_progress = nullptr;
  wxListCtrl* m_listComputers = nullptr;
  std::unique_ptr<plat::gui::WxUiDispatcher> m_dispatcher;
  // Cleared when the page's window goes: a search's late report then touches nothing.
  std::shared_ptr<std::atomic<bool>> m_pWindowAlive;
  std::vector<std::thread> m_threads;
};

class CWizNtSheet : public plat::gui::WizardSheet {
 public:
  // The view passes caption 216 "コンソール for Windows NTの実行".
  CWizNtSheet(unsigned captionId, wxWindow* parent = nullptr, unsigned startPage = 0);
  virtual void AddSearchNodes(const std::string& serverProfile, const std::string& catalogFolder) {
    m_pgList.AddSearchNodes(serverProfile, catalogFolder);
  }

  CWizNtWelcome m_pgWelcome;
  CWizNtList m_pgList;
};

// Entry point of the view's command: the wizard with the server-list profile's path and the
// database profile's input folder as search nodes; its result (IDCANCEL: it has no Finish).
int RunNtConsoleWizard(wxWindow* parent, const std::string& serverProfile, const std::string& inputFolder);
