#pragma once

#include "PlaylistEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <span>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

// Texts that many entries share (an album's artist, its folder, "-"), each
// held once. An id stays valid for the life of the pool; nothing is removed.
class TextPool {
public:
    static constexpr uint32_t npos = UINT32_MAX;

    uint32_t intern(std::string_view utf8);
    uint32_t find(std::string_view utf8) const;
    std::string_view text(uint32_t id) const
    {
        const Span &s = m_spans[id];
        return {m_bytes.data() + s.offset, s.length};
    }
    uint32_t size() const { return uint32_t(m_spans.size()); }
    size_t bytesUsed() const;

private:
    struct Span {
        size_t offset;
        uint32_t length;
        uint32_t hash;
    };
    static uint32_t hashOf(std::string_view utf8);
    void grow();

    std::string m_bytes;
    std::vector<Span> m_spans;
    std::vector<uint32_t> m_table; // id + 1 per slot, 0 when free; a power of two long
};

// The twelve fields of one entry as UTF-8. A field may come in two pieces
// (the path is its folder and its file name); `first` + `second` is the text.
struct FieldText {
    std::string_view first;
    std::string_view second;
    size_t size() const { return first.size() + second.size(); }
    bool operator==(std::string_view other) const;
};

// Entries in a compact form: per entry one small block holding the texts that
// differ from entry to entry (title, number, file name, the path's file name)
// and ids into a pool for those that repeat (artist, album, track, year,
// duration, genre, bitrate, extension, the path's folder). Each store has its
// own pool, so a store filled on one thread can be handed to another whole.
class EntryStore {
public:
    EntryStore() = default;
    EntryStore(const EntryStore &other);
    EntryStore &operator=(const EntryStore &other);
    EntryStore(EntryStore &&) noexcept = default;
    EntryStore &operator=(EntryStore &&) noexcept = default;
    ~EntryStore() = default;

    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    QString field(int entry, Field f) const;
    FieldText fieldText(int entry, Field f) const;
    // Several fields of one entry at once. `shared[i]` names the text in the
    // store's pool when the field is one kept once for every entry that has
    // it (artist, album …), so what is worked out for it holds for all of
    // them; npos otherwise. Ids run below sharedTextCount().
    void fieldTexts(int entry, std::span<const Field> fields, FieldText *out, uint32_t *shared) const;
    uint32_t sharedTextCount() const { return m_pool.size(); }
    QStringList fields(int entry) const;
    void setField(int entry, Field f, const QString &text);

    // One entry from its twelve texts, in field order.
    void insert(int at, const std::array<std::string_view, FieldCount> &utf8);
    void insert(int at, const QStringList &twelve);
    // Entries of another store (or of this one), as they are.
    void insert(int at, const EntryStore &from, int first, int count);
    void insert(int at, const EntryStore &from, const std::vector<int> &entries);
    void remove(int first, int count);
    // Moves `count` entries from `first` so that they start at `to` afterwards.
    void move(int first, int count, int to);
    // Puts entry order[i] at position i; `order` holds every position once.
    void reorder(const std::vector<int> &order);
    void clear();
    void reserve(int entries) { m_entries.reserve(size_t(entries)); }

    bool containsPath(const QString &path) const;

    // Each field followed by CR LF, as the native file holds them.
    void appendLines(int entry, std::string &out) const;

    // Heap bytes held, for measurements.
    size_t bytesUsed() const;

private:
    using Block = std::unique_ptr<uint8_t[]>;
    struct Unpacked;
    Unpacked unpack(int entry) const;
    Block pack(const std::array<std::string_view, FieldCount> &utf8);
    static Block clone(const uint8_t *block);

    std::vector<Block> m_entries;
    TextPool m_pool;
    // Filled while entries are added one after another (reading a file): the
    // last text of each shared field, so runs of one album skip the pool's hash.
    struct Recent {
        std::string last;
        uint32_t id = TextPool::npos;
    };
    std::array<Recent, 9> m_recent;
};

} // namespace tavlo
