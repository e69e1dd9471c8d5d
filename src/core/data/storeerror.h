#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

// A failure of the record store or the navigator: the number the program tests and the store's own text.
class StoreError : public std::runtime_error
{
public:
    // The numbers the window tells apart; every other failure carries SQLite's result code.
    static constexpr int CommitFailed = 524;
    static constexpr int NoCurrentRecord = 3021;
    static constexpr int UpdateWithoutEdit = 3020;
    static constexpr int ColumnNotFound = 3265;
    static constexpr int RecordDeleted = 3167;
    static constexpr int NotUpdatable = 3027;
    static constexpr int ChangedElsewhere = 3197;

    StoreError(int number, const QString &text);

    int number() const { return m_number; }
    // Whether another program held the file locked for longer than the store waits.
    bool isLockedElsewhere() const;
    QString text() const { return m_text; }

private:
    int m_number;
    QString m_text;
};

// Where a library hands a store error it cannot return, for the window to show; the libraries open no UI.
using StoreErrorReporter = std::function<void(const StoreError &)>;
