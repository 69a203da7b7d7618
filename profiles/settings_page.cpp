/*
 * Builds a settings page model: its title is loaded from the string table once, here, and the page
 * keeps whatever window half it is later given.
 */
#include "profiles/settings_page.h"

#include "platform/string_table.h"

CSettingsPage::CSettingsPage(const CProfileContext& context, UINT nTemplateId, UINT nTitleId, int nTabIcon)
    : m_context(context), m_nTemplateId(nTemplateId), m_strTitle(plat::LoadString(nTitleId)), m_nTabIcon(nTabIcon) {}

CSettingsPage::~CSettingsPage() = default;

void CSettingsPage::SetWindowHalf(std::unique_ptr<IConfigPageWindow> pWindow) { m_pWindowHalf = std::move(pWindow); }
