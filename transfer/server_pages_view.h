#pragma once
// The pages of a server's property sheet: the server page that edits a server item (name, share,
// account, password), and the volume and disk pages that show what its last job read of the
// share (copies made for one sheet, see CShareInfoSnapshot).
#include <string>

#include "platform/gui/property_page.h"
#include "transfer/server_info_query.h"

class CServerItem;
class wxTextCtrl;

class CVolumePageWindow : public plat::gui::PropertyPage {
 public:
  explicit CVolumePageWindow(const CPageVolume& volume);
  const VolumePageData& GetData() const { return m_data; }

  void CreateControls(wxWindow* parent) override;
  bool DoDataExchange(bool saveAndValidate) override;

 private:
  VolumePageData m_data;
};

class CDiskPageWindow : public plat::gui::PropertyPage {
 public:
  explicit CDiskPageWindow(const CPageDisk& disk);
  const DiskPageData& GetData() const { return m_data; }

  void CreateControls(wxWindow* parent) override;
  bool DoDataExchange(bool saveAndValidate) override;

 private:
  DiskPageData m_data;
};

class CPageServer : public plat::gui::PropertyPage {
 public:
  static constexpr int kTabIcon = 3;

  CPageServer();
  // Keeps the server (not owned) and copies its account, password, confirmation, name and share.
  void Attach(CServerItem* server);

  bool OnInitDialog() override;
  void CreateControls(wxWindow* parent) override;
  bool DoDataExchange(bool saveAndValidate) override;
  void OnDestroyWindow() override;

  CServerItem* m_pServer = nullptr;
  std::string m_strPasswordConfirm;
  std::string m_strPassword;
  std::string m_strAccount;
  std::string m_strShare;
  std::string m_strName;

 private:
  wxTextCtrl* m_edits[5] = {};  // name, share, account, password, confirmation
};
