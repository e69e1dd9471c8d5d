/*
 * Lays out marker, picture and text from left to right, each placed from the one before, with
 * marker and picture centred vertically.
 */
#include "outlinerowgeometry.h"

OutlineRowGeometry::OutlineRowGeometry(const QRect &row, int indent)
{
    // Indent 1 starts 2 pixels in, indent 3 at 2 + 2 * 14 = 30.
    const int left = row.left() + 2 + (indent - 1) * IndentWidth;
    const int middle = row.top() + row.height() / 2;
    marker = QRect(left, middle - MarkerSize / 2, MarkerSize, MarkerSize);
    picture = QRect(marker.right() + 4, middle - PictureSize / 2, PictureSize, PictureSize);
    text = QRect(picture.right() + 4, row.top(), row.right() - picture.right() - 4, row.height());
}
