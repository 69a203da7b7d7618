#pragma once
// One key of a database profile: an inventory key that becomes a column of the table. The entry
// is also its own edit dialog 1062 ("アイテムの設定"), built when it is shown; its checks run
// without a window.
#include <string>
#include <utility>
#include <vector>

#include "database/db_nodes.h"
#include "profiles/item_dlg.h"
#include "resources/resource_ids.h"

class CKeyStat;

class CCatalogItem : public CItemDlg {
 public:
  enum : int {
    IDD = IDD_CATALOG_ITEM,
  };
  enum : int { FLAG_REPORT = 1, FLAG_LENGTH_GIVEN = 2 };

  CCatalogItem();
  ~CCatalogItem() override;

  // The data type; "Char" when none was chosen.
  std::string GetValue() const override;
  // Sets the key name; a key without an alias gets one derived from the name when the name
  // holds characters that a display name cannot.
  void SetName(const std::string& name) override { SetKeyName(name); }
  virtual void SetKeyName(const std::string& name);

  virtual const CExValueArray& GetExtraValues() const { return m_exValues; }
  virtual void RemoveExtraValues() { m_exValues.clear(); }
  // Reads the "@" keys of the section named by the key name from the profile file.
  virtual void ReadExtraValues(const std::string& profilePath);
  // The "@" lines of the key's section as the profile file held them (name with its "@", value
  // as read), written back when the profile is saved.
  using ExtraLines = std::vector<std::pair<std::string, std::string>>;
  const ExtraLines& GetExtraLines() const { return m_aExtraLines; }
  void SetExtraLines(ExtraLines lines) { m_aExtraLines = std::move(lines); }
  virtual int GetGivenLength() const { return m_nGivenLength; }
  virtual void SetGivenLength(int n) { m_nGivenLength = n; }
  virtual BOOL IsLengthGiven() const { return (m_nFlags & FLAG_LENGTH_GIVEN) != 0; }
  virtual int GetMaxLength() const;
  virtual BOOL IsReportKey() const { return (m_nFlags & FLAG_REPORT) != 0; }
  virtual int GetFlags() const { return m_nFlags; }
  virtual void SetFlags(int flags) { m_nFlags = flags; }
  virtual BOOL IsNumeric() const;
  virtual std::string GetDisplayName() const { return m_strAlias.empty() ? m_strName : m_strAlias; }
  virtual int GetPreviousCount() const { return m_nPreviousCount; }
  virtual void SetPreviousCount(int n) { m_nPreviousCount = n; }
  virtual int GetCount() const;
  virtual void SetKeyStat(CKeyStat* pStat) { m_pKeyStat = pStat; }
  virtual void SetAlias(const std::string& alias) { m_strAlias = alias; }
  virtual std::string GetAlias() const { return m_strAlias; }
  // Shows the data type in 1064 (the first of the list when none was chosen).
  virtual void ShowDataType();

  std::string GetDialogCaption() const override;

  // The radio buttons of the length.
  void OnSpecifyLength();
  void OnComputeLength();
  // The key names of the owner page's statistics (the list of 1063).
  std::vector<std::string> GetKnownKeys() const;
  // The data types the dialog offers, in list order.
  static const std::vector<std::string>& DataTypes();
  // The alias a key name gives ("" when none of its characters needs replacing).
  static std::string DeriveAlias(const std::string& keyName);

 protected:
  BOOL OnInitDialog() override;
  BOOL DoDataExchange(BOOL bSaveAndValidate) override;

 private:
  std::string m_strAlias;
  int m_nFlags = 0;
  int m_nGivenLength = 0;
  int m_nPreviousCount = 0;
  CKeyStat* m_pKeyStat = nullptr;
  CExValueArray m_exValues;
  ExtraLines m_aExtraLines;
};
