#pragma once

#include "core/data/storeerror.h"

#include <array>

class ClickableLabel;
class MultiLineTextField;
class Navigator;
class NavigatorBar;
class Outline;
class OutlineView;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;
class TextField;

// Every control of the window, by the name it carries as its object name.
struct PhoneControls
{
    OutlineView *Outline1;
    QLabel *Picture2;
    QWidget *Picture1;
    MultiLineTextField *tNotes;
    NavigatorBar *Data1;
    QPushButton *cNew;
    QPushButton *cUpdate;
    QPushButton *cDelete;
    QPushButton *cAbout;
    QPushButton *cExit;
    QFrame *Line1;
    QFrame *Line2;
    QFrame *Line3;
    QLabel *pTab1;
    QLabel *pTab2;
    QLabel *pTab3;
    ClickableLabel *Label1;
    ClickableLabel *Label2;
    ClickableLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label10;
    QLabel *Label11;
    TextField *tLName;
    TextField *tFName;
    // Member 1 of each array is made when the window loads.
    std::array<MultiLineTextField *, 2> tAddress;
    std::array<TextField *, 2> tCity;
    std::array<TextField *, 2> tRegion;
    std::array<TextField *, 2> tCountry;
    std::array<TextField *, 2> tPost;
    std::array<TextField *, 2> tPhone;
};

namespace PhoneLayout {

// The window's inner size: its outer size in the layout, so that Exit and About stay clear of the frame.
inline constexpr int WidthTwips = 8205;
inline constexpr int HeightTwips = 4935;

// Places every control of the window from the layout table (twips, 15 to a pixel) and sets the tab order.
PhoneControls layOut(QWidget *window, Outline &outline, Navigator &navigator, const StoreErrorReporter &reportError);

// Sets the tab order again once the run-time members exist, each right after its member 0.
void setTabOrder(const PhoneControls &controls);

// Names the two sets of address fields by the page each lies on ("Home phone", "Work phone", ...), so that a
// screen reader tells them apart; members 0, on the page headed Home, hold the Work columns.
void nameAddressFieldsByPage(const PhoneControls &controls);

int fromTwips(int twips);

}
