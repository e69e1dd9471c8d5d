/*
 * Makes one control look like another by copying its properties one by one, and records the
 * member's number.
 */
#include "fieldarray.h"

#include <QWidget>

namespace FieldArray {

void copyLook(const QWidget *member0, QWidget *member, int index)
{
    member->setObjectName(member0->objectName());
    member->setProperty(IndexProperty, index);
    member->setGeometry(member0->geometry());
    member->setPalette(member0->palette());
    member->setAutoFillBackground(member0->autoFillBackground());
    member->setFont(member0->font());
    member->setAccessibleName(member0->accessibleName());
    // Unlike isVisible, isVisibleTo does not depend on the window being shown, so this works
    // during construction.
    member->setVisible(member0->isVisibleTo(member0->parentWidget()));
}

}
