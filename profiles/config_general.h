#pragma once
// The general-profile page (1015): the settings shared by every server of a console. Its entries
// are the directories under which the server-side programs are installed, one per directory id;
// the page also holds the network type, the subnet mask and the advanced settings, all kept in
// one INI file. The console only edits and stores these settings.
#include <string>

#include "profiles/advanced_dlg.h"
#include "profiles/config.h"
#include "resources/resource_ids.h"

class CCommonDirItem;

class CConfigGeneral : public CConfig {
 public:
  enum : UINT { IDD = IDD_GENERAL_PAGE };
  // The lists of the two combo boxes, in their order.
  static const std::vector<std::string>& NetTypeChoices();
  static const std::vector<std::string>& SubnetMaskChoices();

  explicit CConfigGeneral(const CProfileContext& context);
  ~CConfigGeneral() override;

  // ---- Overrides of the page base. ----
  // Never fails: a missing or unreadable file opens as an empty general profile.
  BOOL ReadProfile() override;
  // The whole file is written at once; a failure leaves the old file as it was.
  BOOL WriteProfile(const std::string& path) override;
  CItemDlg* CreateItem() override;
  void InsertColumns() override;
  // An empty network type takes the first item of the network-type list ("<ﾃﾞﾌｫﾙﾄ>").
  void OnListFilled() override;
  // The page's flag, or else the advanced settings' flag.
  BOOL IsModified() const override;
  // In a wizard: asks for directories while the page has none; 0 (skip) when it stays empty.
  BOOL PrepareWizardPage() override;
  bool DoDataExchange(bool bSaveAndValidate) override;

  // Button 1062.
  virtual void OnAdvanced();

  const std::string& GetNetType() const { return m_strNetType; }
  void SetNetType(const std::string& type) { m_strNetType = type; }
  const std::string& GetSubnetMask() const { return m_strSubnetMask; }
  void SetSubnetMask(const std::string& mask) { m_strSubnetMask = mask; }
  CAdvancedDlg& Advanced() { return m_advanced; }
  CCommonDirItem* GetDirectory(int index) const;

 protected:
  // Runs the advanced settings dialog (a seam for tests).
  virtual int RunAdvancedDlg();

 private:
  std::string m_strSubnetMask;
  std::string m_strNetType;
  CAdvancedDlg m_advanced;
};
