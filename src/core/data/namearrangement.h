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

    // The rows all at once: the row of each place, or an empty list when they are in order already.
    static std::vector<std::uint32_t> arrange(const NameOrder &order, qsizetype count,
                                              const NameOrder::NamesAt &namesAt);

    // Where the rows go, in a form that needs none of their names any more: the rows the collation placed, and
    // the places among the others where they go.
    class Placement
    {
    public:
        // The row of each place, or an empty list when the rows are in order already.
        std::vector<std::uint32_t> rows() const;

    private:
        friend class NameArrangement;
        // Plain rows up to this place among them, then this row of the others, if any.
        struct Step {
            std::uint32_t plainTo = 0;
            std::uint32_t other = NoOther;
        };
        static constexpr std::uint32_t NoOther = UINT32_MAX;

        std::uint32_t m_count = 0;
        bool m_inOrder = true;
        std::vector<std::uint32_t> m_otherRows;
        // The plain rows in their order when it is not the order they were read in.
        std::vector<std::uint32_t> m_sortedPlain;
        std::vector<Step> m_steps;
    };

    // The next row's names; the texts must stay valid until place() is done with them.
    void add(const NameOrder::Names &names);
    // Works out where the rows go; namesAt gives a row's names again for the few comparisons with the others.
    Placement place(const NameOrder::NamesAt &namesAt);

private:
    // A row that the collation places, with its names.
    struct Other {
        NameOrder::Names names;
        std::uint32_t row = 0;
    };

    void placeOthers(const NameOrder::NamesAt &namesAt, Placement &placement);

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
