#pragma once

#include <QRect>

// Where the parts of one outline row lie: the indent, the fold marker, the item's picture and its text.
struct OutlineRowGeometry
{
    static constexpr int IndentWidth = 14;
    static constexpr int MarkerSize = 9;
    static constexpr int PictureSize = 14;

    OutlineRowGeometry(const QRect &row, int indent);

    QRect marker;
    QRect picture;
    QRect text;
};
