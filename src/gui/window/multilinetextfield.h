#pragma once

#include "deferredvalue.h"
#include "displaypieces.h"

#include "core/data/boundfield.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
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
    // beyond it, as it would were the line not cut, where it took the cut and nothing the user could see.
    bool deleteAcrossACut(const QKeyEvent *key);
    // The block a line break typed after a cut starts is no block after a cut, as it would be by the format it
    // takes from the block it breaks.
    bool breakLineAfterACut(const QKeyEvent *key);
    // Where the first block an edit may join with the next begins, or -1 when it joins none.
    int joinedFrom(const QKeyEvent *key) const;
    // The document gives the blocks an edit joins the format of the last when the first is left empty, so the
    // block the edit began in gets back whether it begins after a cut, in the same undo step.
    void keepingCuts(int joinedFrom, const std::function<void()> &edit);
    QString typedText() const;

    QString m_dataField;
    DeferredValue m_deferred;
    DisplayPieces m_pieces;
    QTimer m_feed;
    // Nobody has moved the caret since a value was displayed, so it still stands at the start of the text.
    bool m_caretAtStart = false;
};
