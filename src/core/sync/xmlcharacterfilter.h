#pragma once

#include <QByteArray>

// Leaves out of an XML text, as it arrives piece by piece, the characters XML 1.0 forbids, raw or as references.
// A server stores what another client sent and writes it into its answers as it is, where one control character
// would make the whole answer unreadable.
class XmlCharacterFilter
{
public:
    // The piece without those characters; a reference cut by the end of the piece waits for the next one.
    QByteArray filtered(const QByteArray &piece);
    // What was held back at the end, once nothing more comes.
    QByteArray rest();

private:
    QByteArray m_heldBack;
};
