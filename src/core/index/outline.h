#pragma once

#include "textlookup.h"

#include "core/data/compactnumbers.h"

#include <QAbstractListModel>

#include <vector>

// The items of an outline: a flat list of texts with levels and expanded flags, numbered from 0 in list
// order. An item's children are the items after it with a greater level, up to the next item of its own level
// or less. As a model it offers only the visible items, one row each.
class Outline : public QAbstractListModel
{
    Q_OBJECT

private:
    // The texts of all items lie end to end in one buffer of UTF-8, so a million names cost no million strings
    // and a name in Latin letters a byte a character; texts never change once written, so items that read alike
    // may point at the same bytes. An item is eight bytes.
    struct Item {
        quint32 start;
        quint32 length : 24;
        quint32 indent : 7;
        quint32 expanded : 1;
    };

public:
    enum Role { IndentRole = Qt::UserRole + 1, HasSubItemsRole, ExpandedRole };

    // Items made apart from any outline, on any thread, for one to take whole (adopt); kept as an outline keeps
    // its own, so taking them copies nothing.
    class Items
    {
    public:
        void reserve(qsizetype items, qsizetype utf8Bytes);
        // Moves these items into the room for items reserved in room, which holds none yet and then stands in for
        // them; the texts stay in their buffer, which goes along.
        void moveInto(Items &&room);
        // Appends a folded item whose text is the UTF-8 pieces end to end, as AddItemFromUtf8 does.
        void appendUtf8(std::initializer_list<QByteArrayView> pieces, int indent);
        qsizetype size() const { return qsizetype(m_items.size()); }

    private:
        friend class Outline;
        std::vector<Item> m_items;
        QByteArray m_text;
    };

    // Holds back every signal to the views until it ends, so a refill costs one reset instead of one per item.
    class BulkChange
    {
    public:
        explicit BulkChange(Outline &outline);
        ~BulkChange();
        BulkChange(const BulkChange &) = delete;
        BulkChange &operator=(const BulkChange &) = delete;

    private:
        Outline &m_outline;
    };

    explicit Outline(QObject *parent = nullptr);

    void Clear();
    // Appends an item at level 1, folded.
    void AddItem(QStringView text);
    // The same for a text given as UTF-8 pieces end to end, decoded straight into the outline's own storage,
    // at the given level with its tag.
    void AddItemFromUtf8(std::initializer_list<QByteArrayView> pieces, int indent = 1, qint64 tag = 0);
    void reserve(qsizetype items, qsizetype utf8Bytes);
    // Takes the items in place of every item there is, put in order and tagged as arrange does, and gives back
    // the room they had left.
    void adopt(Items &&items, const std::vector<int> &order, CompactNumbers tags);
    int itemCount() const { return int(m_items.size()); }

    int ListIndex() const { return m_listIndex; }
    void setListIndex(int index);

    QString itemText(int index) const { return QString::fromUtf8(itemUtf8(index)); }
    // The item's text as UTF-8; valid until the next item is added.
    QByteArrayView itemUtf8(int index) const;
    int Indent(int index) const;
    void setIndent(int index, int indent);
    bool isExpanded(int index) const;
    void setExpanded(int index, bool expanded);
    bool hasSubItems(int index) const;
    // Folds every item, those without children too, as they are when added.
    void foldAll();
    // The unfolded items, in order.
    const std::vector<int> &expandedItems() const { return m_expandedItems; }
    bool isItemVisible(int index) const;
    // The texts of the item's ancestors and of the item, from the top, joined by a backslash.
    QString fullPath(int index) const;
    void removeItem(int index);
    // Puts a folded item before the one numbered index (at the end for itemCount()); the views are reset.
    void insertItem(int index, QStringView text, int indent, qint64 tag);
    // Moves the item so that it becomes item number to, reading text from now on; the views are reset.
    void moveItem(int from, int to, QStringView text);
    // The item's parent, -1 for an item at the top.
    int parentOf(int index) const;
    // A number the program keeps with an item, 0 until set; it goes where the item goes.
    qint64 itemTag(int index) const;
    void setItemTag(int index, qint64 tag);
    // Puts the items in a new order: the item numbered order[k] becomes item k. Every item appears once.
    void arrange(const std::vector<int> &order);
    // The same, giving item k the tag tags[k] instead of the one it had.
    void arrange(const std::vector<int> &order, CompactNumbers tags);

    // The first item whose text equals text, letter case counting, or -1; found without a scan.
    int findItem(QStringView text) const;
    // The first item from the given one on whose text starts with prefix, ignoring letter case, or -1.
    int findItemStartingWith(QStringView prefix, int from = 0) const;

    // Between item numbers and the rows the views show; -1 for an item that is not visible.
    int rowOfItem(int index) const;
    int itemOfRow(int row) const { return m_rows.at(size_t(row)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void listIndexChanged(int index);

private:
    static constexpr int MostIndent = (1 << 7) - 1;
    static constexpr qsizetype MostLength = (qsizetype(1) << 24) - 1;
    // The items from first on, up to the next run, have the same parent (-1 for none); runs are in item order.
    struct ParentRun {
        int first;
        int parent;
    };

    void requireItem(int index) const;
    // That order names each of items once, and that there are as many tags.
    static void requireOrder(const std::vector<int> &order, size_t items, size_t tags);
    // arrange's work, for an order known to be one.
    void placeItems(const std::vector<int> &order, CompactNumbers tags);
    // The visible items in order; brings every item's parent up to date on the way.
    std::vector<int> structure();
    // Whether the rows and parent runs are up to date, so a change of one item can follow them in place.
    bool structureKnown() const { return !m_structureStale; }
    // The rows and parent runs after an item without children was taken out, or put in with this parent.
    void leafRemoved(int index, bool visible);
    void leafInserted(int index, int parent);
    // Unfolds or folds an item whose children are all items without children of their own; false when the
    // item has grandchildren, and the rows must be worked out again.
    bool followExpanded(int index, bool expanded);
    // Where the item's run of direct children ends, or index + 1 when it has none.
    int endOfChildren(int index) const;
    void expandedRemoved(int index);
    void expandedInserted(int index);
    // The parent an item of this indent would have if put in at index.
    int parentForNew(int index, int indent) const;
    int scanBackForParent(int index) const;
    // Publishes a new set of visible rows with the smallest signals that describe the change.
    void publishRows(int changedItem);

    void appendItem(qsizetype start, qsizetype length, int indent, qint64 tag);
    // Appends the text of the pieces end to end to text, for an item to come after items; where it starts and
    // how long it is. Text that is no UTF-8 is stored as showing it reads; namesakes share the bytes.
    static std::pair<qsizetype, qsizetype> appendUtf8(const std::vector<Item> &items, QByteArray &text,
                                                      std::initializer_list<QByteArrayView> pieces);
    // Whether the pieces end to end read text, byte for byte.
    static bool samePieces(QByteArrayView text, std::initializer_list<QByteArrayView> pieces);
    static bool isAscii(QByteArrayView text);
    static Item makeItem(qsizetype start, qsizetype length, int indent);
    // Appends a text to the buffer for an item about to be added or changed; where it starts.
    quint32 appendText(QStringView text);

    std::vector<Item> m_items;
    // Apart from the items, which stay eight bytes each.
    CompactNumbers m_tags;
    QByteArray m_text;
    std::vector<int> m_rows;
    // Children stand together after their parent, so a run of items shares one: a few runs for a million names.
    std::vector<ParentRun> m_parentRuns;
    // Set by a change in a bulk change that the rows and runs do not follow; they are worked out at its end.
    bool m_structureStale = false;
    // The unfolded items, in order, so that folding everything costs only them.
    std::vector<int> m_expandedItems;
    mutable TextLookup m_lookup;
    int m_listIndex = -1;
    int m_bulkDepth = 0;
};
