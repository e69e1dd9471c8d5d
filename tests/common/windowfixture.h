#pragma once

#include "common/fixture.h"

#include "gui/window/phone.h"

#include <QModelIndex>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>


// A real window over a real phone.mdb in a temporary folder, with every message box recorded.
class WindowFixture
{
public:
    WindowFixture();
    ~WindowFixture();

    QString folder() const { return m_folder.path(); }
    QString path() const;
    QString createPhoneFile(const QList<Fixture::Person> &people);

    // Builds and loads the window; shows it when it loaded.
    bool load();
    Phone &window() { return *m_window; }

    template <typename Control>
    Control *control(const char *name, int index = 0) const
    {
        for (Control *found : m_window->findChildren<Control *>(QLatin1String(name)))
            if (found->property("Index").toInt() == index)
                return found;
        return nullptr;
    }

    // The name index as the user works it: the row showing a text, a click on an item's text.
    QModelIndex indexRowReading(const QString &text) const;
    void clickIndexText(const QString &text);
    // Opens a letter with a click on its marker, as a user unfolds it without picking it.
    void unfold(const QString &letter);

private:
    QTemporaryDir m_folder;
    std::unique_ptr<Phone> m_window;
};
