#include "phone.h"

#include "clickablelabel.h"
#include "messagebox.h"
#include "multilinetextfield.h"
#include "textfield.h"
#include "windowplacement.h"

#include "core/data/contactrows.h"
#include "core/data/contacttable.h"
#include "core/data/dbengine.h"
#include "core/data/filesizelimit.h"
#include "core/data/nameorder.h"
#include "core/data/storeerror.h"
#include "gui/index/outlineview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

#include <new>

namespace {

QString aboutText()
{
    return Phone::tr("Quellory keeps the people you know in one small address book: their names, a home and a "
                     "work address with a telephone number each, and notes of your own. Pick a name in the "
                     "index on the left or step through everyone with the bar under the pages, type over "
                     "what you see and press Update to keep it. Questions and ideas are welcome at")
        + QString(10, QLatin1Char(' ')) + QStringLiteral(QUELLORY_CONTACT_EMAIL) + QString(16, QLatin1Char(' '));
}

}

Phone::Phone(const QString &programFolder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_programFolder(programFolder)
    , m_navigator(*new Navigator(this))
    , m_controls(PhoneLayout::layOut(this, m_outline, m_navigator, [this](const StoreError &error) { reportStepError(error); }))
    , m_pages(m_controls)
    , m_nameIndex(m_outline)
    , m_editState({m_controls.Data1, m_controls.cNew, m_controls.cUpdate, m_controls.cDelete, m_controls.Outline1})
    , m_addUpdate(this, {m_controls.tLName, m_controls.tFName, m_controls.cUpdate}, m_navigator, m_nameIndex,
                  m_editState, m_pages)
    , m_deletePerson(this, m_controls.Outline1, m_navigator, m_outline)
    , m_findBox(*new FindBox(this, [this](qint64 id) { showPerson(id); }))
{
    connect(m_controls.cNew, &QPushButton::clicked, this, [this] { m_addUpdate.cNewClick(); });
    m_editState.setBeforeTyping([this] {
        if (m_navigator.hasRecordset())
            m_addUpdate.typingWithNobodyShown();
    });
    connect(m_controls.cUpdate, &QPushButton::clicked, this, [this] { m_addUpdate.cUpdateClick(); });
    connect(m_controls.cDelete, &QPushButton::clicked, this, [this] { m_deletePerson.cDeleteClick(); });
    m_navigator.setLeavingHandler(
        [this](LeavingAction action, bool changed) { return m_addUpdate.Data1RecordLeaving(action, changed); });
    connect(m_controls.Label1, &ClickableLabel::Click, this, [this] { m_pages.ShowHomePage(); });
    connect(m_controls.Label2, &ClickableLabel::Click, this, [this] { m_pages.ShowWorkPage(); });
    connect(m_controls.Label3, &ClickableLabel::Click, this, [this] { m_pages.ShowNotesPage(); });
    connect(m_controls.cExit, &QPushButton::clicked, this, &Phone::cExitClick);
    connect(m_controls.cAbout, &QPushButton::clicked, this, &Phone::cAboutClick);
    connect(&m_navigator, &Navigator::RecordMoved, this, &Phone::Data1RecordMoved);
    // Rows another program changed were read again; the index is built again from them before the move shows.
    connect(&m_navigator, &Navigator::Reread, this, [this] {
        m_nameIndex.refill(m_navigator.Recordset(), [this](const StoreError &error) { reportError(error); });
    });
    connect(m_controls.Outline1, &OutlineView::Click, this, &Phone::Outline1Click);
    connect(m_controls.Outline1, &OutlineView::DblClick, this, [this] { m_nameIndex.toggleSelected(); });
    connect(m_controls.Outline1, &OutlineView::KeyPress, this, [this](int &characterCode) {
        if (characterCode == '\r')
            m_nameIndex.toggleSelected();
    });
    connect(m_controls.Outline1, &OutlineView::Collapse, this, [this](int index) { m_outline.setListIndex(index); });
    connect(m_controls.Outline1, &OutlineView::PictureDblClick, this, [this](int index) { m_outline.setListIndex(index); });

    // As in every tabbed window; the focus chain of Tab alone stays as it is.
    for (const auto &[keys, steps] : std::initializer_list<std::pair<QKeySequence, int>>{
             {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
             {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
             {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, steps] { m_pages.showPageAfter(steps); });

    // The buttons' keys as desktop programs have them; each does what its button does, and only when it could
    // be pressed.
    const auto whenEnabled = [this](QPushButton *button, void (AddUpdate::*click)()) {
        return [this, button, click] {
            if (button->isEnabled())
                (m_addUpdate.*click)();
        };
    };
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            whenEnabled(m_controls.cUpdate, &AddUpdate::cUpdateClick));
    connect(new QShortcut(QKeySequence::New, this), &QShortcut::activated, this,
            whenEnabled(m_controls.cNew, &AddUpdate::cNewClick));
    auto *deleteKey = new QShortcut(QKeySequence::Delete, m_controls.Outline1, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        if (m_controls.cDelete->isEnabled())
            m_deletePerson.cDeleteClick();
    });
    // While browsing; in a field the key still undoes typing, which the field takes before any shortcut.
    connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, this, &Phone::undoDelete);
    // A save (or another delete) ends what can be undone; the delete itself reports its row before it is kept.
    connect(&m_navigator, &Navigator::RowWritten, this, [this] { m_deletePerson.forgetDeleted(); });
    // Only while editing: browsing, Escape in a field is a character typed, which starts editing.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setEnabled(false);
    connect(escape, &QShortcut::activated, this, [this] { m_addUpdate.discardChanges(); });
    m_editState.setStateShown([escape](bool editing) { escape->setEnabled(editing); });

    m_navigator.bind(m_controls.tLName);
    m_navigator.bind(m_controls.tFName);
    m_navigator.bind(m_controls.tNotes);
    m_controls.tLName->setFocus(Qt::OtherFocusReason);
}

Phone::~Phone() = default;

bool Phone::Load()
{
    // A save past a file-size limit is refused like one on a full disk, with the edit kept.
    FileSizeLimit::failWritesInsteadOfStopping();
    // The separator goes in unchanged, even after a folder that already ends in one.
    if (DbPath.isEmpty())
        DbPath = m_programFolder + QDir::separator() + QStringLiteral("phone.mdb");
    m_navigator.setDatabaseName(DbPath);
    if (!ConnectDatabase(DbPath))
        return false;
    createSecondMembers();
    m_controls.cUpdate->setEnabled(false);
    try {
        LoadContacts();
    } catch (const StoreError &error) {
        MessageBox::show(this, tr("The address book could not be read: ") + error.text());
        return false;
    } catch (const std::bad_alloc &) {
        MessageBox::show(this, tr("The address book could not be read: there is not enough memory for it."));
        return false;
    }
    WindowPlacement::placeOnPointersScreen(this);
    // A read-only file explains itself; a file that only looks writable is told once why it takes no change.
    if (const Recordset &records = m_navigator.Recordset(); !records.Updatable() && !m_navigator.connection().isReadOnly())
        MessageBox::show(this, records.whyNotUpdatable());
    return true;
}

bool Phone::ConnectDatabase(const QString &path)
{
    try {
        ContactDb = DBEngine::OpenDatabase(path);
        // Before the navigator reads a row, so that the window shows the file as this version keeps it.
        ContactRows(*ContactDb).upgradeFile();
        return true;
    } catch (const StoreError &) {
        MessageBox::show(this, tr("Can't open database."));
        MessageBox::show(this, tr("Exiting...."));
        return false;
    }
}

void Phone::createSecondMembers()
{
    PhoneControls &c = m_controls;
    c.tPhone[1] = c.tPhone[0]->createMember(1);
    c.tAddress[1] = c.tAddress[0]->createMember(1);
    c.tCity[1] = c.tCity[0]->createMember(1);
    c.tRegion[1] = c.tRegion[0]->createMember(1);
    c.tCountry[1] = c.tCountry[0]->createMember(1);
    c.tPost[1] = c.tPost[0]->createMember(1);
    PhoneLayout::setTabOrder(c);
    PhoneLayout::nameAddressFieldsByPage(c);
    m_editState.watchFields(c.tLName,
                            {c.tFName, c.tPhone[0], c.tCity[0], c.tRegion[0], c.tCountry[0], c.tPost[0], c.tPhone[1],
                             c.tCity[1], c.tRegion[1], c.tCountry[1], c.tPost[1]},
                            {c.tNotes, c.tAddress[0], c.tAddress[1]});
}

void Phone::LoadContacts()
{
    m_navigator.setRecordSource(ContactTable::Query);
    // The index is filled right after every refresh; reading the names in the same pass spares it one.
    m_navigator.setPrefetchColumns({ContactTable::LastNameColumn, ContactTable::FirstNameColumn});
    // People stand in the order of the desktop's language, which the file's NOCASE index cannot give.
    m_navigator.setNameOrder(std::make_shared<NameOrder>());
    // The index's items are made beside the read, so that the fill after it only puts them in order.
    m_navigator.setFollowerMaker(NameIndex::itemsBuiltWhileReading());
    m_navigator.Refresh();
    bindFieldArrays();
    m_nameIndex.refill(m_navigator.Recordset(), [this](const StoreError &error) { reportError(error); });
    m_pages.ShowHomePage();
    m_homeKeyQueued = true;
    m_findBox.follow(m_navigator, DbPath);
}

void Phone::bindFieldArrays()
{
    PhoneControls &c = m_controls;
    // The first member of each array shows the Work columns, the second the Home columns.
    const std::array<const ContactTable::Place *, 2> places{&ContactTable::WorkPlace, &ContactTable::HomePlace};
    for (int member = 0; member < 2; ++member) {
        const ContactTable::Place &place = *places[size_t(member)];
        c.tPhone[member]->setDataField(ContactTable::columnName(place.phone));
        c.tAddress[member]->setDataField(ContactTable::columnName(place.address));
        c.tCity[member]->setDataField(ContactTable::columnName(place.city));
        c.tRegion[member]->setDataField(ContactTable::columnName(place.region));
        c.tCountry[member]->setDataField(ContactTable::columnName(place.country));
        c.tPost[member]->setDataField(ContactTable::columnName(place.postalCode));
        for (BoundField *field : std::initializer_list<BoundField *>{c.tPhone[member], c.tAddress[member], c.tCity[member],
                                                                     c.tRegion[member], c.tCountry[member], c.tPost[member]})
            m_navigator.bind(field);
    }
}

void Phone::reportError(const StoreError &error)
{
    MessageBox::show(this, error.text());
}

void Phone::reportStepError(const StoreError &error)
{
    // The store's own words for a lock say nothing to a user; the step simply did not happen.
    MessageBox::show(this, error.isLockedElsewhere()
                               ? tr("Another program is changing the address book right now. Try again in a moment.")
                               : error.text());
}

void Phone::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The focus lands in the window only once it is active, which the window system may grant some time
    // after showing it; a key sent before would reach nobody.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !std::exchange(m_homeKeyQueued, false))
        return;
    // Once the window is up, Home puts the caret at the start of whatever field has the focus.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWidget *focused = QApplication::focusWidget();
            if (!focused || focused->window() != this)
                return;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Home, Qt::NoModifier);
            QApplication::sendEvent(focused, &press);
            QApplication::sendEvent(focused, &release);
        },
        Qt::QueuedConnection);
}

void Phone::closeEvent(QCloseEvent *event)
{
    try {
        if (!m_navigator.Close()) {
            event->ignore();
            return;
        }
        event->accept();
    } catch (const StoreError &error) {
        MessageBox::show(this, tr("Your changes could not be saved, so the window stays open: ") + error.text());
        event->ignore();
    }
}

void Phone::cExitClick()
{
    // Typing is not thrown away unasked: with a change pending, Exit goes the way closing goes.
    if (m_navigator.hasRecordset() && m_navigator.fieldsChanged()) {
        if (close())
            emit programEnded(0);
        return;
    }
    if (MessageBox::show(this, tr("Are you sure you want to quit?"), MessageBox::YesNo | MessageBox::QuestionIcon,
                         QStringLiteral("Zandrel V2.0"))
        == MessageBox::Yes)
        emit programEnded(0);
}

void Phone::undoDelete()
{
    if (!m_controls.cNew->isEnabled())
        return;
    const std::optional<qint64> id = m_deletePerson.undoDelete();
    if (!id)
        return;
    try {
        // The person is back in the file; the records and the index are read again, as after a save.
        m_navigator.Refresh();
        m_nameIndex.refill(m_navigator.Recordset(), [this](const StoreError &error) { reportError(error); });
        m_navigator.Recordset().FindFirst(ContactTable::idCondition(*id));
        emit m_navigator.RowWritten(*id);
    } catch (const StoreError &error) {
        reportError(error);
    }
}

void Phone::cAboutClick()
{
    MessageBox::show(this, aboutText(), MessageBox::OkOnly, tr("About Quellory V2.0"));
}

void Phone::Data1RecordMoved()
{
    const Recordset &records = m_navigator.Recordset();
    m_navigator.setCaption(NameIndex::captionFor(records));
    if (records.hasCurrentRow())
        m_nameIndex.followCurrent(records);
}

void Phone::Outline1Click()
{
    const int item = m_outline.ListIndex();
    const auto names = m_nameIndex.namesOf(item);
    if (!names)
        return;
    // The find moves the selection, so the item is read before it.
    m_addUpdate.pickFromIndex([this, names = *names, listed = m_outline.itemText(item), id = m_outline.itemTag(item)] {
        Recordset &records = m_navigator.Recordset();
        const quint64 rereadsBefore = records.rereadCount();
        const auto showsListed = [&records, &listed] { return NameIndex::listedNameOf(records) == listed; };
        // By record number, so that each of two people listed alike can be reached; by name when the number
        // finds nobody listed so (a record number another program gave to somebody else).
        if (records.FindFirst(ContactTable::idCondition(id)) && showsListed())
            return;
        if (records.FindFirst(ContactTable::NameCondition, {names.first, names.second}) && showsListed())
            return;
        // A person another program deleted meanwhile gives way to the next one in name order, else the last. A find
        // that misses reads the keyset again when another program changed the file, which the count of rereads
        // tells without a look at the file of its own.
        const bool changedElsewhere = records.rereadCount() != rereadsBefore;
        if (changedElsewhere && !records.FindFirst(ContactTable::FromNameCondition, {names.first, names.second})
            && records.recordCount() > 0)
            records.MoveLast();
    });
}

void Phone::showPerson(qint64 id)
{
    // As a pick in the index: typed changes are asked about first, and the index follows the move.
    m_addUpdate.pickFromIndex([this, id] {
        if (!m_navigator.Recordset().FindFirst(ContactTable::idCondition(id))) {
            MessageBox::beep();
            MessageBox::show(this, tr("This person is no longer in the address book."));
        }
    });
}
