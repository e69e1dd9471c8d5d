#pragma once

#include "core/data/storeerror.h"

#include <QWidget>

class Navigator;
class QLabel;
class QToolButton;

// The navigator's bar: first, previous, next and last buttons around the caption. A step that fails is handed
// to the reporter.
class NavigatorBar : public QWidget
{
    Q_OBJECT

public:
    NavigatorBar(Navigator &navigator, StoreErrorReporter reportError, QWidget *parent);

private:
    enum class Step { First, Previous, Next, Last };

    // name is its object name; description is read aloud and shown as its tip.
    QToolButton *addButton(Step step, const QString &name, const QString &description);
    void move(Step step);

    Navigator &m_navigator;
    StoreErrorReporter m_reportError;
    QLabel *m_caption;
};
