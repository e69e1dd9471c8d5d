/*
 * Switches between three pages by showing and hiding controls that all exist from the start.
 * Picture1 contains the address fields, so Notes hides that one container, while Home and Work
 * show it and choose which member of each field pair is visible. m_page remembers the choice for
 * showPageAfter.
 */
#include "detailpages.h"

#include "multilinetextfield.h"
#include "phonelayout.h"
#include "textfield.h"

#include <QApplication>
#include <QLabel>

DetailPages::DetailPages(const PhoneControls &controls)
    : m_controls(controls)
{
}

void DetailPages::ShowHomePage()
{
    m_page = Home;
    m_controls.Picture2->setPixmap(m_controls.pTab1->pixmap());
    m_controls.Picture1->setVisible(true);
    showAddressMembers(0);
    m_controls.tNotes->setVisible(false);
}

void DetailPages::ShowWorkPage()
{
    m_page = Work;
    m_controls.Picture2->setPixmap(m_controls.pTab2->pixmap());
    m_controls.Picture1->setVisible(true);
    showAddressMembers(1);
    m_controls.tNotes->setVisible(false);
}

void DetailPages::ShowNotesPage()
{
    // The address fields keep their visibility, so the next Home or Work page sets them again.
    m_page = Notes;
    m_controls.Picture2->setPixmap(m_controls.pTab3->pixmap());
    m_controls.Picture1->setVisible(false);
    m_controls.tNotes->setVisible(true);
}

void DetailPages::showPageAfter(int steps)
{
    // Read before the switch, because hiding the focused field moves the focus elsewhere.
    QWidget *focused = QApplication::focusWidget();
    const bool onAPage = focused && (focused == m_controls.tNotes || m_controls.Picture1->isAncestorOf(focused));
    // The remainder of a negative step is negative, so PageCount is added: one step back from Home
    // gives (0 - 1 + 3) % 3 = 2, Notes.
    switch ((m_page + steps % PageCount + PageCount) % PageCount) {
    case Home:
        ShowHomePage();
        break;
    case Work:
        ShowWorkPage();
        break;
    default:
        ShowNotesPage();
        break;
    }
    // Typing goes on in the page that came up, from its first field.
    if (onAPage)
        (m_page == Notes ? static_cast<QWidget *>(m_controls.tNotes) : m_controls.tLName)->setFocus(Qt::TabFocusReason);
}

void DetailPages::showAddressMembers(int shown)
{
    const PhoneControls &c = m_controls;
    // The new member comes first: for shown = 1 the order is 1, 0, so each field appears before
    // its counterpart is hidden.
    for (const int member : {shown, 1 - shown}) {
        const bool visible = member == shown;
        c.tPhone[member]->setVisible(visible);
        c.tAddress[member]->setVisible(visible);
        c.tCity[member]->setVisible(visible);
        c.tRegion[member]->setVisible(visible);
        c.tCountry[member]->setVisible(visible);
        c.tPost[member]->setVisible(visible);
    }
}
