#include "windowfixture.h"

#include "app/messagebox.h"
#include "app/phone.h"

#include <QDir>
#include <QTest>

WindowFixture::WindowFixture()
{
    MessageBox::startRecording();
}

WindowFixture::~WindowFixture()
{
    m_window.reset();
    MessageBox::stopRecording();
}

QString WindowFixture::path() const
{
    return QDir(m_folder.path()).filePath(QStringLiteral("phone.mdb"));
}

QString WindowFixture::createPhoneFile(const QList<Fixture::Person> &people)
{
    return Fixture::createPhoneFile(m_folder.path(), people);
}

bool WindowFixture::load()
{
    m_window = std::make_unique<Phone>(m_folder.path());
    if (!m_window->Load())
        return false;
    m_window->show();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;
    QCoreApplication::processEvents();
    return true;
}
