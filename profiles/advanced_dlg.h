#pragma once
// The advanced settings of a general profile and their modal dialog (1007): where the discard
// server and port come from (a text each, or each server's "Discard.ini"), the start-up command
// lines for 16-bit and 32-bit systems, and the variables those texts may refer to as `name`.
// The console stores these settings and never evaluates them.
//
// The stored texts, the mode and the variables live here without a window; the dialog's window
// is a class of the window layer, and the data exchange also runs on the fields held without one.
// Changes made in the dialog become the stored state only through OK; Undo and Cancel bring
// back the state the dialog was opened with.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/private_profile.h"
#include "platform/win_types.h"
#include "profiles/config_list_ctrl.h"
#include "profiles/dialog_model.h"
#include "resources/resource_ids.h"

class CVariableItem;

class CAdvancedDlg : public CDialogModel {
 public:
  enum : UINT { IDD = IDD_ADVANCED };
  // The lists of the four combo boxes, in their order; the first item is the default.
  static const std::vector<std::string>& DiscardServerChoices();
  static const std::vector<std::string>& ServerPortChoices();
  static const std::vector<std::string>& Command32Choices();
  static const std::vector<std::string>& Command16Choices();

  explicit CAdvancedDlg(const CProfileContext& context);
  ~CAdvancedDlg() override;

  // ---- Operations, in slot order ----
  virtual void SetModified(bool bModified);
  virtual int IsModified() const;
  // Non-zero when a variable other than pExcept, not marked deleted, has the name (ignoring case).
  virtual int VariableExists(const std::string& name, const CVariableItem* pExcept) const;
  // 1 when every `name` in the text names a defined variable; else 0, after the message (string
  // 35 or 37, caption 36) when bReport is set.
  virtual int CheckReferences(IDialogControls* pOwner, const std::string& text, bool bReport);
  // Writes the settings into the file; 1 on success (the modified flag is then cleared).
  virtual int WriteProfile(const std::string& path);
  // Reads the settings of the file (a missing file gives empty settings); always 1. The modified
  // flag is cleared.
  virtual int ReadProfile(const std::string& path);
  // Appends the variable "name=expression" of a string, marked new.
  virtual void AddDefaultVariable(UINT id);
  virtual void ShowSettings();
  virtual void SetDiscardIniMode(bool bOn);
  virtual void FillVariableList();
  virtual void RestoreDefaults();
  virtual void DeleteAllVariables();

  // The settings in a profile held in memory (the general page writes the whole file at once).
  bool WriteSettings(plat::IniFile& ini) const;
  void ReadSettings(const plat::IniFile& ini);

  // ---- The dialog ----
  std::string GetCaption() const override;
  // The controls show the stored state; the dialog's opening state is kept for Undo and Cancel.
  BOOL OnInitDialog() override;
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // Reading back checks every text and every reference first; only then are the variable list
  // and the texts committed. FALSE keeps the dialog open with nothing changed.
  BOOL DoDataExchange(BOOL bSaveAndValidate);
  BOOL OnOK();
  void OnCancel();
  void OnUndo();
  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnDiscardIniClicked();

  // ---- State ----
  int GetDiscardIniMode() const { return m_bDiscardIni; }
  const std::string& GetDiscardServer() const { return m_strDiscardServer; }
  const std::string& GetServerPort() const { return m_strServerPort; }
  const std::string& GetCommandLine16() const { return m_strCommand16; }
  const std::string& GetCommandLine32() const { return m_strCommand32; }
  int GetVariableCount() const { return static_cast<int>(m_aVariables.size()); }
  CVariableItem* GetVariable(int index) const { return m_aVariables[static_cast<std::size_t>(index)].get(); }
  // The names and expressions of the variables not marked deleted, in array order.
  std::vector<std::pair<std::string, std::string>> GetDefinedVariables() const;
  // The "ServerPort" value of a port text: what follows its first ':', or the whole text.
  static std::string PortValue(const std::string& portText);

  CConfigListCtrl& GetListCtrl() { return m_ctlList; }

 protected:
  // Runs a variable's own dialog with this dialog as owner.
  virtual int EditVariable(CVariableItem* pItem);
  // The delete confirmation with an empty note: IDOK or IDCANCEL.
  virtual int ConfirmDelete(const std::vector<std::string>& names);

 private:
  struct Original {
    std::string name;
    std::string value;
  };
  int AppendRow(CVariableItem* pItem);
  // Texts that reach the file, checked before anything is committed.
  BOOL CheckField(int id, const std::string& text);
  void CommitVariables();

  CConfigListCtrl m_ctlList;
  int m_bModified = 0;
  int m_bDiscardIni = 1;
  std::string m_strDiscardServer;
  std::string m_strCommand32;
  std::string m_strCommand16;
  std::string m_strServerPort;
  std::vector<std::unique_ptr<CVariableItem>> m_aVariables;  // owned, deleted ones included

  // The opening state the dialog returns to on Undo and Cancel.
  int m_bModifiedAtOpen = 0;
  std::map<CVariableItem*, Original> m_originals;  // variables edited since the opening
};
