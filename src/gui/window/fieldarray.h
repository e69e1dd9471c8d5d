#pragma once

class QWidget;

// Controls made as arrays carry their member number in this property; their object name is the array's.
namespace FieldArray {

inline constexpr char IndexProperty[] = "Index";

// Member 1 and on lie exactly on member 0: same container, place, size, colours and font.
void copyLook(const QWidget *member0, QWidget *member, int index);

}
