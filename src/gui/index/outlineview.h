/*
 * Declares a list view whose flags let its handlers tell a selection made by the program from one
 * made by key or mouse.
 */
#pragma once

#include <QElapsedTimer>
#include <QListView>

class Outline;

// Shows an outline's visible items and turns the user's gestures into the outline's notifications.
// A selection set by the program raises no click.
class OutlineView : public QListView
{
    Q_OBJECT

public:
    OutlineView(Outline &outline, QWidget *parent);

    void SetFocus() { setFocus(Qt::OtherFocusReason); }

signals:
    void Click();
    void DblClick();
    void KeyPress(int &characterCode);
    // Raised after an item is folded, not when it is unfolded.
    void Collapse(int index);
    void PictureDblClick(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    enum class Part { None, Marker, Picture, Text };

    Part partAt(const QPoint &point, int *item) const;
    void toggle(int item);
    void showListIndex(int index);

    // Held by reference, so the outline must outlive the view's use of it.
    Outline &m_outline;
    bool m_showingListIndex = false;
    bool m_movedByKeyboard = false;
    // Carries a marker press over to its release, which then raises no Click.
    bool m_pressedOnMarker = false;
    QString m_typedSoFar;
    // Invalid until the first key is typed, which therefore starts a new search.
    QElapsedTimer m_sinceLastTyped;
};
