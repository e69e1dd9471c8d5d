/*
 * Builds the window's controls at fixed places and hands them back as plain pointers, each control
 * owned by its Qt parent. layOut() takes positions in twips, turns them into pixels through
 * fromTwips(), and leaves member 1 of each field array null. setTabOrder() and
 * nameAddressFieldsByPage() pass over null members, so both can run before and after those are
 * made. Colours go through palettes, where one role can be changed while the rest are kept.
 */
#include "phonelayout.h"

#include "clickablelabel.h"
#include "multilinetextfield.h"
#include "textfield.h"

#include "gui/index/outlineview.h"
#include "gui/navigator/navigatorbar.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace PhoneLayout {

namespace {

// Gives these free functions a tr() with the context PhoneLayout. The QT_TRANSLATE_NOOP marks in
// nameAddressFieldsByPage() name the same context; if the two differed, those texts would not be
// found in a catalogue.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(PhoneLayout)
};

const QColor LightGrey(192, 192, 192);
const QColor Blue(0, 0, 255);
const QColor Cyan(0, 255, 255);
const QColor LightCyan(128, 255, 255);
const QColor NavyText(0, 0, 128);

// Left and width are rounded apart, so a right edge can lie a pixel off its own rounding: cExit
// starts at 6400 (427) and is 1000 (67) wide, which ends at 494, while 7400 alone gives 493.
QRect twips(int left, int top, int width, int height)
{
    return QRect(fromTwips(left), fromTwips(top), fromTwips(width), fromTwips(height));
}

// Changes one role in a copy of the palette, so the control's other colours stay. A plain widget
// does not fill its own background, hence the switch for Window; the text controls fill theirs
// from Base.
void paint(QWidget *control, const QColor &background, QPalette::ColorRole role = QPalette::Window)
{
    QPalette palette = control->palette();
    palette.setColor(role, background);
    control->setPalette(palette);
    if (role == QPalette::Window)
        control->setAutoFillBackground(true);
}

// Bold 8.25 points in a face whose width keeps "First Name:" inside its label; the rest are fall-backs.
QFont dialogFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}

QPushButton *button(QWidget *window, const char *name, const QString &caption, const QRect &place)
{
    auto *control = new QPushButton(caption, window);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(place);
    // The ampersand marks the shortcut letter; a screen reader should get "Add", not "&Add".
    control->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    return control;
}

QFrame *line(QWidget *window, const char *name, int x1, int y1, int x2, int y2)
{
    auto *control = new QFrame(window);
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(Text::tr("Separator line"));
    const QPoint from(fromTwips(x1), fromTwips(y1));
    const QPoint to(fromTwips(x2), fromTwips(y2));
    // Line2 runs from right to left and Line1 from bottom to top, which would give a negative
    // width or height without normalized(). QRect counts both corners in, so Line1, with equal x,
    // is 1 pixel wide and the adjustment makes it 2.
    control->setGeometry(QRect(from, to).normalized().adjusted(0, 0, 1, 1));
    paint(control, Qt::black);
    return control;
}

QLabel *picture(QWidget *window, const char *name, const QString &resource, const QRect &place,
               const QString &accessibleName)
{
    auto *control = new QLabel(window);
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(accessibleName);
    control->setPixmap(QPixmap(resource));
    control->setGeometry(place);
    return control;
}

QLabel *fieldLabel(QWidget *container, const char *name, const QString &caption, const QRect &place)
{
    auto *control = new QLabel(caption, container);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(place);
    paint(control, LightGrey);
    return control;
}

ClickableLabel *tabLabel(QWidget *strip, const char *name, const QString &caption, const QRect &place)
{
    auto *control = new ClickableLabel(QLatin1String(name), caption, strip);
    control->setGeometry(place);
    control->setAlignment(Qt::AlignCenter);
    // Lets the strip's tab picture show through behind the caption.
    control->setAttribute(Qt::WA_TranslucentBackground);
    control->setAccessibleName(Text::tr("%1 page").arg(caption));
    return control;
}

// Makes either kind of text field. The label must exist already, because its caption, less the
// colon, becomes the accessible name: "Last Name:" gives "Last Name".
template <typename Field>
Field *field(QWidget *container, const char *name, const char *column, const QRect &place, const QLabel *label)
{
    auto *control = new Field(QLatin1String(name), QLatin1String(column), container);
    control->setGeometry(place);
    paint(control, Cyan, QPalette::Base);
    // Read again after paint(), so the cyan Base it set is kept.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Text, Blue);
    control->setPalette(palette);
    control->setAccessibleName(QString(label->text()).remove(QLatin1Char(':')));
    return control;
}

}

int fromTwips(int twips)
{
    // Adding 7 before the division rounds to the nearest pixel: 1000 gives 1007 / 15 = 67, where
    // plain division would give 66. This holds from 0 up; for negative values the division cuts
    // toward zero.
    return (twips + 7) / 15;
}

PhoneControls layOut(QWidget *window, Outline &outline, Navigator &navigator, const StoreErrorReporter &reportError)
{
    // The braces set every pointer to null, which setTabOrder() relies on for the members 1 that
    // are not made here.
    PhoneControls c{};
    window->setObjectName(QStringLiteral("Phone"));
    window->setWindowTitle(QStringLiteral("Quellory V2.0"));
    window->setFont(dialogFont());
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, LightGrey);
    palette.setColor(QPalette::WindowText, Blue);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFixedSize(fromTwips(WidthTwips), fromTwips(HeightTwips));

    //                                                        left, top, width, height
    c.Outline1 = new OutlineView(outline, window);
    c.Outline1->setObjectName(QStringLiteral("Outline1"));
    c.Outline1->setGeometry(twips(120, 120, 1935, 3615));
    c.Outline1->setAccessibleName(Text::tr("Name index"));
    paint(c.Outline1, Cyan, QPalette::Base);
    QPalette outlinePalette = c.Outline1->palette();
    outlinePalette.setColor(QPalette::Text, NavyText);
    // The selection keeps its colours while a question box or another window is in front.
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        outlinePalette.setColor(QPalette::Inactive, role, outlinePalette.color(QPalette::Active, role));
    c.Outline1->setPalette(outlinePalette);

    c.Picture2 = picture(window, "Picture2", QStringLiteral(":/images/tab1.png"), twips(2175, 75, 4740, 465),
                         Text::tr("Page tabs"));
    // A label centres its picture vertically by default; held to the top left, the tabs stay under
    // the captions placed at fixed offsets further down.
    c.Picture2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    paint(c.Picture2, LightCyan);

    c.Picture1 = new QWidget(window);
    c.Picture1->setObjectName(QStringLiteral("Picture1"));
    c.Picture1->setAccessibleName(Text::tr("Home and Work page"));
    c.Picture1->setGeometry(twips(2250, 600, 5715, 2790));
    paint(c.Picture1, LightGrey);

    // Lies over Picture1: same corner and width, made later and so stacked on top. Which of the
    // two the user sees has to be settled by hiding one.
    c.tNotes = new MultiLineTextField(QStringLiteral("tNotes"), QStringLiteral("Notes"), window);
    c.tNotes->setGeometry(twips(2250, 600, 5715, 2865));
    c.tNotes->setAccessibleName(Text::tr("Notes"));
    paint(c.tNotes, LightGrey, QPalette::Base);
    QPalette notesPalette = c.tNotes->palette();
    notesPalette.setColor(QPalette::Text, Blue);
    c.tNotes->setPalette(notesPalette);
    // A font of its own, since the window's bold one would otherwise be inherited.
    QFont notesFont = dialogFont();
    notesFont.setBold(false);
    c.tNotes->setFont(notesFont);

    c.Data1 = new NavigatorBar(navigator, reportError, window);
    c.Data1->setObjectName(QStringLiteral("Data1"));
    c.Data1->setGeometry(twips(2175, 3525, 5940, 315));
    c.Data1->setAccessibleName(Text::tr("Record navigator"));
    paint(c.Data1, LightGrey);

    c.cNew = button(window, "cNew", Text::tr("&Add"), twips(375, 3900, 2040, 465));
    c.cUpdate = button(window, "cUpdate", Text::tr("&Update"), twips(3075, 3900, 2190, 465));
    c.cDelete = button(window, "cDelete", Text::tr("&Delete"), twips(5925, 3900, 1965, 465));
    c.cAbout = button(window, "cAbout", Text::tr("About"), twips(800, 4500, 1000, 300));
    c.cExit = button(window, "cExit", Text::tr("&Exit"), twips(6400, 4500, 1000, 300));

    // The frame round the page: the left edge, the part of the top beyond the tabs, and the right
    // edge. The strip Picture2 ends at 2175 + 4740 = 6915, so Line2, coming in to 6900, meets it;
    // the bar Data1 at 3525 closes the bottom.
    c.Line1 = line(window, "Line1", 2175, 3525, 2175, 525);
    c.Line2 = line(window, "Line2", 8100, 525, 6900, 525);
    c.Line3 = line(window, "Line3", 8100, 3525, 8100, 525);

    // The stored tab pictures lie below the window's visible area.
    c.pTab1 = picture(window, "pTab1", QStringLiteral(":/images/tab1.png"), twips(300, 5175, 4800, 480),
                      Text::tr("Page tabs, Home in front"));
    c.pTab3 = picture(window, "pTab3", QStringLiteral(":/images/tab3.png"), twips(300, 6375, 4800, 480),
                      Text::tr("Page tabs, Notes in front"));
    c.pTab2 = picture(window, "pTab2", QStringLiteral(":/images/tab2.png"), twips(300, 5775, 4800, 480),
                      Text::tr("Page tabs, Work in front"));

    c.Label1 = tabLabel(c.Picture2, "Label1", Text::tr("Home"), twips(75, 150, 840, 240));
    c.Label2 = tabLabel(c.Picture2, "Label2", Text::tr("Work"), twips(1050, 150, 765, 240));
    c.Label3 = tabLabel(c.Picture2, "Label3", Text::tr("Notes"), twips(1950, 150, 840, 240));

    // From here places count from Picture1's corner at 2250, 600: tLName at 1125, 75 lies at 3375,
    // 675 in the window. Each label is made before its field, which takes its accessible name from
    // it.
    QWidget *page = c.Picture1;
    c.Label4 = fieldLabel(page, "Label4", Text::tr("Last Name:"), twips(0, 120, 975, 255));
    c.tLName = field<TextField>(page, "tLName", "LastName", twips(1125, 75, 1605, 285), c.Label4);
    c.Label8 = fieldLabel(page, "Label8", Text::tr("First Name:"), twips(3000, 75, 975, 255));
    c.tFName = field<TextField>(page, "tFName", "FirstName", twips(4050, 75, 1515, 285), c.Label8);
    c.Label6 = fieldLabel(page, "Label6", Text::tr("Address:"), twips(225, 555, 735, 255));
    c.tAddress[0] = field<MultiLineTextField>(page, "tAddress", "", twips(1110, 555, 4455, 585), c.Label6);
    c.Label9 = fieldLabel(page, "Label9", Text::tr("City:"), twips(525, 1350, 390, 240));
    c.tCity[0] = field<TextField>(page, "tCity", "", twips(1125, 1350, 1515, 285), c.Label9);
    c.Label7 = fieldLabel(page, "Label7", Text::tr("State:"), twips(3600, 1335, 660, 255));
    c.tRegion[0] = field<TextField>(page, "tRegion", "", twips(4425, 1335, 1140, 285), c.Label7);
    c.Label10 = fieldLabel(page, "Label10", Text::tr("Country:"), twips(225, 1800, 690, 240));
    c.tCountry[0] = field<TextField>(page, "tCountry", "", twips(1125, 1800, 1965, 315), c.Label10);
    c.Label11 = fieldLabel(page, "Label11", Text::tr("Zip Code:"), twips(3225, 1800, 1140, 240));
    c.tPost[0] = field<TextField>(page, "tPost", "", twips(4425, 1800, 1140, 285), c.Label11);
    c.Label5 = fieldLabel(page, "Label5", Text::tr("Phone:"), twips(375, 2400, 615, 255));
    c.tPhone[0] = field<TextField>(page, "tPhone", "", twips(1125, 2400, 1665, 285), c.Label5);
    // The fourth line of an address, and long notes, can be reached only by scrolling.
    c.tAddress[0]->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    c.tNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    setTabOrder(c);
    return c;
}

void setTabOrder(const PhoneControls &c)
{
    const std::initializer_list<QWidget *> order{
        c.tLName,      c.tFName,      c.tAddress[0], c.tAddress[1], c.tCity[0],   c.tCity[1],  c.tRegion[0],
        c.tRegion[1],  c.tCountry[0], c.tCountry[1], c.tPost[0],    c.tPost[1],   c.tPhone[0], c.tPhone[1],
        c.cNew,        c.cUpdate,     c.cDelete,     c.tNotes,      c.Outline1,   c.cExit,     c.cAbout,
    };
    QWidget *previous = nullptr;
    for (QWidget *control : order) {
        // previous is kept, so the chain closes over the gap: with tAddress[1] null, tAddress[0]
        // leads straight to tCity[0], and a later call, once it is made, puts it in between.
        if (!control)
            continue;
        // The first control has nothing before it to link from. The call is qualified because the
        // plain name means the function we are in.
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

void nameAddressFieldsByPage(const PhoneControls &c)
{
    // Whole names rather than page and label joined, so that each language can order and inflect them.
    const auto name = [](QWidget *field, const char *text) {
        if (field)
            field->setAccessibleName(Text::tr(text));
    };
    // The name replaces the one field() took from the label: "Phone" becomes "Home phone". The
    // macro only marks the literal for the catalogue tool; the lookup happens in the lambda above.
    name(c.tAddress[0], QT_TRANSLATE_NOOP("PhoneLayout", "Home address"));
    name(c.tAddress[1], QT_TRANSLATE_NOOP("PhoneLayout", "Work address"));
    name(c.tCity[0], QT_TRANSLATE_NOOP("PhoneLayout", "Home city"));
    name(c.tCity[1], QT_TRANSLATE_NOOP("PhoneLayout", "Work city"));
    name(c.tRegion[0], QT_TRANSLATE_NOOP("PhoneLayout", "Home state"));
    name(c.tRegion[1], QT_TRANSLATE_NOOP("PhoneLayout", "Work state"));
    name(c.tCountry[0], QT_TRANSLATE_NOOP("PhoneLayout", "Home country"));
    name(c.tCountry[1], QT_TRANSLATE_NOOP("PhoneLayout", "Work country"));
    name(c.tPost[0], QT_TRANSLATE_NOOP("PhoneLayout", "Home zip code"));
    name(c.tPost[1], QT_TRANSLATE_NOOP("PhoneLayout", "Work zip code"));
    name(c.tPhone[0], QT_TRANSLATE_NOOP("PhoneLayout", "Home phone"));
    name(c.tPhone[1], QT_TRANSLATE_NOOP("PhoneLayout", "Work phone"));
}

}
