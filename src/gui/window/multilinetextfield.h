#pragma once

#include "deferredvalue.h"
#include "displaypieces.h"

#include "core/data/boundfield.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <vector>

// A detail field of several lines bound to one column, telling the window of every character typed into it. A long
// value goes into the document a piece at a time while the window is idle, so the field shows at once.
class MultiLineTextField : public QPlainTextEdit, public BoundField
{
    Q_OBJECT

public:
    MultiLineTextField(const QString &name, const QString &dataField, QWidget *parent);

    MultiLineTextField *createMember(int index) const;

    QString dataField() const override { return m_dataField; }
    void setDataField(const QString &column) { m_dataField = column; }
    void showValue(const QVariant &value) override;
    QString text() const override;
    bool isChanged() const override;

signals:
    void KeyPress(int &characterCode);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void display(const QString &text);
    void appendPiece();
    // Puts in the rest of the value, so what the user does next lands in the whole text and can be undone.
    void finishShowing();
    void markBlocks(int first, const std::vector<int> &cutBlocks);
    // A cut is no character of the text: Backspace just after one or Delete just before one takes the character
    // beyond it and leaves the blocks as they are, so an undo cannot bring the cut back as a line break.
    bool deleteAcrossACut(const QKeyEvent *key);
    QString typedText() const;

    QString m_dataField;
    DeferredValue m_deferred;
    DisplayPieces m_pieces;
    QTimer m_feed;
    // Nobody has moved the caret since a value was displayed, so it still stands at the start of the text.
    bool m_caretAtStart = false;
};
