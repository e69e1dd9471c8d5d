#pragma once

#include <QLabel>

// A label that answers a click, as the words over the tab strip do.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    ClickableLabel(const QString &name, const QString &text, QWidget *parent);

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
