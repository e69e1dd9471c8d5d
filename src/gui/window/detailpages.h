#pragma once

struct PhoneControls;

// The three pages over the tab strip. The page headed "Home" shows members 0 of the address fields, which
// hold the Work columns, and the page headed "Work" members 1, which hold the Home columns: files rely on it.
class DetailPages
{
public:
    explicit DetailPages(const PhoneControls &controls);

    void ShowHomePage();
    void ShowWorkPage();
    void ShowNotesPage();
    // The page so many steps after the one shown, round from Notes to Home, as Ctrl+Tab and Ctrl+Shift+Tab go.
    void showPageAfter(int steps);

private:
    enum Page { Home, Work, Notes, PageCount };

    void showAddressMembers(int shown);

    const PhoneControls &m_controls;
    Page m_page = Home;
};
