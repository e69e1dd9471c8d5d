#pragma once

#include <QChar>

#include <functional>
#include <memory>

class Outline;
class Recordset;
class StoreError;

// The A to Z index of people: 26 letters, each followed by the display names of the people filed under it.
class NameIndex
{
public:
    using ErrorReporter = std::function<void(const StoreError &)>;

    explicit NameIndex(Outline &outline);
    ~NameIndex();

    // Rebuilds the index in one pass over the records' order, through a clone of its own.
    void FillOutline(const Recordset &records, const ErrorReporter &reportError);
    // Folds every letter, so only the 26 letters show.
    void CollapseOutline();

private:
    void fillLetter(QChar letter, const ErrorReporter &reportError);

    Outline &m_outline;
    std::unique_ptr<Recordset> ScanSet;
    int m_lastNameColumn = -1;
    int m_firstNameColumn = -1;
};
