#pragma once

#include <QElapsedTimer>
#include <QString>

// A line on standard error that says how far a long import or export is; silent unless that is a terminal.
class Progress
{
public:
    Progress();
    ~Progress();

    // People done, and the share of the work done as a fraction when it is known (negative otherwise).
    void show(qint64 people, double fraction);

private:
    bool m_terminal;
    bool m_shown = false;
    QElapsedTimer m_timer;
};
