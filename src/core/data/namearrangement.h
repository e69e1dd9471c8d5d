#pragma once

#include "nameorder.h"

#include <cstdint>
#include <vector>

// Puts rows read in the file's own order (names without regard to the case of A to Z) into a name order, fed
// one row at a time as they are read. Rows of printable ASCII alone keep their order among themselves wherever
// the language orders such text as its characters' ranks do, which is checked as they come; only the others are
// placed with the collation, once for each spelling they share.
class NameArrangement
{
public:
    explicit NameArrangement(const NameOrder &order);

    // The next row's names; the texts must stay valid until order() is done with them.
    void add(const NameOrder::Names &names);
    // The row of each place, or an empty list when the rows are in order already; namesAt gives a row's names
    // again for the few comparisons with the others.
    std::vector<std::uint32_t> order(const NameOrder::NamesAt &namesAt);

private:
    // A row that the collation places, with its names.
    struct Other {
        NameOrder::Names names;
        std::uint32_t row = 0;
    };

    std::vector<std::uint32_t> placeOthers(const NameOrder::NamesAt &namesAt);

    const NameOrder &m_order;
    std::uint32_t m_rows = 0;
    std::vector<Other> m_others;
    bool m_plainInOrder = true;
    NameOrder::Names m_previous;
    bool m_previousLastNamePlain = false;
    bool m_previousPlain = false;
    NameOrder::Names m_lastPlain;
    bool m_anyPlain = false;
};
