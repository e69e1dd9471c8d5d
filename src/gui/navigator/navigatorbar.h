#pragma once

#include <QWidget>

class Navigator;
class QLabel;
class QToolButton;

// The navigator's bar: first, previous, next and last buttons around the caption.
class NavigatorBar : public QWidget
{
    Q_OBJECT

public:
    NavigatorBar(Navigator &navigator, QWidget *parent);

private:
    enum class Step { First, Previous, Next, Last };

    QToolButton *addButton(Step step, const QString &name);
    void move(Step step);

    Navigator &m_navigator;
    QLabel *m_caption;
};
