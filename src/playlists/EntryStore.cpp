/*
 * Keeps playlist entries compactly, one heap block per entry. Texts that repeat across entries
 * (artist, album, year, genre, the path's folder and so on) are interned once in a TextPool, an
 * open-addressing hash table over one byte buffer, and a block holds their ids. Each entry's own
 * texts sit inline after variable-length sizes. pack encodes twelve field texts and unpackBlock
 * decodes them; every read goes through unpack, and every edit re-packs the whole entry. The pool
 * only grows: texts no entry uses any more stay until clear or copy-assignment builds a new store.
 */
#include "EntryStore.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace tavlo {

// ---- TextPool ---------------------------------------------------------------

uint32_t TextPool::hashOf(std::string_view utf8)
{
    const size_t h = std::hash<std::string_view>{}(utf8);
    // Folds the high half of the hash into the low 32 bits.
    return uint32_t(h ^ (h >> 32));
}

uint32_t TextPool::find(std::string_view utf8) const
{
    // Checked before masking: an empty table would make the mask wrap.
    if (m_table.empty())
        return npos;
    const uint32_t h = hashOf(utf8);
    // The table size is a power of two (64, then doubled), so & mask acts as modulo. Slots hold id
    // + 1, and 0 marks an empty slot.
    const size_t mask = m_table.size() - 1;
    // Linear probing always reaches an empty slot, because intern keeps the table at most half
    // full.
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const uint32_t slot = m_table[i];
        if (slot == 0)
            return npos;
        const Span &s = m_spans[slot - 1];
        // The stored hash is compared first, so most mismatches cost no byte comparison.
        if (s.hash == h && text(slot - 1) == utf8)
            return slot - 1;
    }
}

uint32_t TextPool::intern(std::string_view utf8)
{
    // Example: with 32 texts in 64 slots, (32 + 1) x 2 = 66 > 64, so the table grows to 128 before
    // the 33rd is added. The first call grows from 0 to 64.
    if ((m_spans.size() + 1) * 2 > m_table.size())
        grow();
    const uint32_t h = hashOf(utf8);
    const size_t mask = m_table.size() - 1;
    size_t i = h & mask;
    for (;; i = (i + 1) & mask) {
        const uint32_t slot = m_table[i];
        if (slot == 0)
            break;
        const Span &s = m_spans[slot - 1];
        if (s.hash == h && text(slot - 1) == utf8)
            return slot - 1;
    }
    // i is the empty slot the probe stopped at. Each distinct text is stored once, and ids are
    // dense indexes into m_spans.
    const uint32_t id = uint32_t(m_spans.size());
    m_spans.push_back({m_bytes.size(), uint32_t(utf8.size()), h});
    m_bytes.append(utf8);
    m_table[i] = id + 1;
    return id;
}

void TextPool::grow()
{
    // Rehashes from the stored hashes without reading the bytes again. Ids are unchanged, so
    // blocks stay valid.
    std::vector<uint32_t> table(std::max<size_t>(64, m_table.size() * 2), 0);
    const size_t mask = table.size() - 1;
    for (uint32_t id = 0; id < m_spans.size(); ++id) {
        size_t i = m_spans[id].hash & mask;
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = id + 1;
    }
    m_table = std::move(table);
}

size_t TextPool::bytesUsed() const
{
    // Counts capacities, not sizes: the memory reserved, not the memory filled.
    return m_bytes.capacity() + m_spans.capacity() * sizeof(Span) + m_table.capacity() * sizeof(uint32_t);
}

bool FieldText::operator==(std::string_view other) const
{
    // Matches `other` when it splits at first's length into first and second, so a path stored as
    // folder plus tail is compared without joining.
    return other.size() == size() && other.substr(0, first.size()) == first
        && other.substr(first.size()) == second;
}

// ---- Entry blocks -----------------------------------------------------------
//
// A block is nine pool ids (Artist, Album, Track, Year, Duration, Genre,
// Bitrate, Ext, the path's folder), then four variable-length sizes (title,
// number, file name + 1 or 0 when it equals the path's file name, the path's
// file name), then those texts back to back.

namespace {
constexpr int kShared = 9;
constexpr int kFolderSlot = 8;
constexpr int kOwn = 4;
enum Own { OwnTitle, OwnNumber, OwnFileName, OwnPathTail };

// Where each field lives: a shared slot (>= 0), or an own text (-1 - index).
constexpr int kWhere[FieldCount] = {
    -1 - OwnTitle, -1 - OwnNumber, 0, 1, 2, 3, 4, 5, 6, -1 - OwnFileName, -1 - OwnPathTail /* + folder */, 7,
};

// Seven bits per byte, low bits first, with the high bit set on every byte but the last. Example:
// 300 gives 0xAC 0x02.
size_t writeSize(uint8_t *out, size_t v)
{
    size_t n = 0;
    while (v >= 0x80) {
        out[n++] = uint8_t(v | 0x80);
        v >>= 7;
    }
    out[n++] = uint8_t(v);
    return n;
}

// Must agree with writeSize, because pack allocates exactly the sum. Example: 300 needs 2 bytes.
size_t sizeOfSize(size_t v)
{
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

size_t readSize(const uint8_t *in, size_t *v)
{
    size_t n = 0, shift = 0, out = 0;
    for (;;) {
        const uint8_t b = in[n++];
        out |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
        shift += 7;
    }
    *v = out;
    return n;
}

// The folder keeps its last "/", so folder + file name is the path again.
std::pair<std::string_view, std::string_view> splitPath(std::string_view path)
{
    // Example: "/music/a.flac" gives "/music/" and "a.flac"; a path without "/" gives an empty
    // folder and the whole path as tail.
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {std::string_view(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}
} // namespace

// The own texts are views into the entry's block and are valid only while that block stays in
// place.
struct EntryStore::Unpacked {
    uint32_t shared[kShared];
    std::string_view own[kOwn];
    bool fileNameIsTail = false;
    size_t blockSize = 0;
};

namespace {
void unpackBlock(const uint8_t *p, uint32_t (&shared)[kShared], std::string_view (&own)[kOwn],
                 bool *fileNameIsTail, size_t *blockSize)
{
    // Copied out instead of cast, so the ids are read whatever the byte block's alignment.
    std::memcpy(shared, p, sizeof shared);
    size_t pos = sizeof shared;
    size_t sizes[kOwn];
    for (size_t &s : sizes)
        pos += readSize(p + pos, &s);
    *fileNameIsTail = sizes[OwnFileName] == 0;
    if (!*fileNameIsTail)
        --sizes[OwnFileName];
    const char *text = reinterpret_cast<const char *>(p + pos);
    for (int i = 0; i < kOwn; ++i) {
        // No bytes are stored for a file name equal to the tail.
        if (i == OwnFileName && *fileNameIsTail)
            continue;
        own[i] = std::string_view(text, sizes[i]);
        text += sizes[i];
        pos += sizes[i];
    }
    if (*fileNameIsTail)
        own[OwnFileName] = own[OwnPathTail];
    *blockSize = pos;
}
} // namespace

EntryStore::Unpacked EntryStore::unpack(int entry) const
{
    Unpacked u;
    unpackBlock(m_entries[size_t(entry)].get(), u.shared, u.own, &u.fileNameIsTail, &u.blockSize);
    return u;
}

EntryStore::Block EntryStore::pack(const std::array<std::string_view, FieldCount> &utf8)
{
    uint32_t shared[kShared];
    const auto [folder, tail] = splitPath(utf8[index(Field::Path)]);
    for (int f = 0; f < FieldCount; ++f) {
        const int slot = kWhere[f];
        // Own texts are skipped, except the path, whose folder goes into the folder slot.
        if (slot < 0 && f != index(Field::Path))
            continue;
        const int s = slot < 0 ? kFolderSlot : slot;
        const std::string_view text = slot < 0 ? folder : utf8[size_t(f)];
        Recent &r = m_recent[size_t(s)];
        // A one-text cache per slot, so consecutive entries sharing an album, year and so on skip
        // hashing. An id of npos forces the first intern.
        if (r.id == TextPool::npos || text != r.last) {
            r.id = m_pool.intern(text);
            r.last.assign(text);
        }
        shared[s] = r.id;
    }
    const std::string_view fileName = utf8[index(Field::FileName)];
    const bool fileNameIsTail = fileName == tail;
    const std::string_view own[kOwn] = {utf8[index(Field::Title)], utf8[index(Field::NumT)],
                                        fileNameIsTail ? std::string_view() : fileName, tail};
    // The file-name size follows the 0 / size + 1 rule that unpackBlock undoes.
    const size_t sizes[kOwn] = {own[0].size(), own[1].size(), fileNameIsTail ? 0 : fileName.size() + 1,
                                own[3].size()};
    size_t total = sizeof shared;
    for (int i = 0; i < kOwn; ++i)
        total += sizeOfSize(sizes[i]) + own[i].size();
    Block block(new uint8_t[total]);
    uint8_t *p = block.get();
    std::memcpy(p, shared, sizeof shared);
    size_t pos = sizeof shared;
    for (size_t s : sizes)
        pos += writeSize(p + pos, s);
    for (const std::string_view &t : own) {
        // An empty view's data may be null, so no memcpy is made from it.
        if (!t.empty())
            std::memcpy(p + pos, t.data(), t.size());
        pos += t.size();
    }
    return block;
}

EntryStore::Block EntryStore::clone(const uint8_t *block)
{
    uint32_t shared[kShared];
    std::string_view own[kOwn];
    bool tail = false;
    size_t size = 0;
    // Decoded only to learn the block's length.
    unpackBlock(block, shared, own, &tail, &size);
    Block copy(new uint8_t[size]);
    std::memcpy(copy.get(), block, size);
    return copy;
}

// ---- EntryStore -------------------------------------------------------------

EntryStore::EntryStore(const EntryStore &other) : m_pool(other.m_pool), m_recent(other.m_recent)
{
    // The pool is copied with the blocks, so the cloned ids and the m_recent ids keep naming the
    // same texts.
    m_entries.reserve(other.m_entries.size());
    for (const Block &b : other.m_entries)
        m_entries.push_back(clone(b.get()));
}

EntryStore &EntryStore::operator=(const EntryStore &other)
{
    if (this != &other) {
        EntryStore copy(other);
        *this = std::move(copy);
    }
    return *this;
}

FieldText EntryStore::fieldText(int entry, Field f) const
{
    // A negative slot maps back to an own text: -1 gives 0, the title.
    const Unpacked u = unpack(entry);
    const int where = kWhere[index(f)];
    if (where >= 0)
        return {m_pool.text(u.shared[where]), {}};
    if (f == Field::Path)
        return {m_pool.text(u.shared[kFolderSlot]), u.own[OwnPathTail]};
    return {u.own[-1 - where], {}};
}

void EntryStore::fieldTexts(int entry, std::span<const Field> fields, FieldText *out, uint32_t *shared) const
{
    // One unpack serves all the fields. Pool ids are returned alongside, so callers can compare
    // shared fields by id; own texts get npos.
    const Unpacked u = unpack(entry);
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field f = fields[i];
        const int where = kWhere[index(f)];
        if (where >= 0) {
            out[i] = {m_pool.text(u.shared[where]), {}};
            shared[i] = u.shared[where];
        } else {
            out[i] = f == Field::Path ? FieldText{m_pool.text(u.shared[kFolderSlot]), u.own[OwnPathTail]}
                                      : FieldText{u.own[-1 - where], {}};
            shared[i] = TextPool::npos;
        }
    }
}

QString EntryStore::field(int entry, Field f) const
{
    const FieldText t = fieldText(entry, f);
    if (t.second.empty())
        return QString::fromUtf8(t.first.data(), qsizetype(t.first.size()));
    // The path's two pieces, joined before decoding so the text is made once.
    char stack[1024];
    std::string heap;
    char *joined = stack;
    if (t.size() > sizeof stack) {
        heap.resize(t.size());
        joined = heap.data();
    }
    if (!t.first.empty())
        std::memcpy(joined, t.first.data(), t.first.size());
    std::memcpy(joined + t.first.size(), t.second.data(), t.second.size());
    return QString::fromUtf8(joined, qsizetype(t.size()));
}

QStringList EntryStore::fields(int entry) const
{
    QStringList out;
    out.reserve(FieldCount);
    for (int f = 0; f < FieldCount; ++f)
        out << field(entry, Field(f));
    return out;
}

void EntryStore::setField(int entry, Field f, const QString &text)
{
    // Every field is copied out before pack, because the views point into the block this call
    // replaces and into the pool that pack adds to.
    std::array<std::string, FieldCount> keep;
    std::array<std::string_view, FieldCount> views;
    for (int i = 0; i < FieldCount; ++i) {
        if (i == index(f)) {
            keep[size_t(i)] = text.toStdString();
        } else {
            const FieldText t = fieldText(entry, Field(i));
            keep[size_t(i)].reserve(t.size());
            keep[size_t(i)].append(t.first).append(t.second);
        }
        views[size_t(i)] = keep[size_t(i)];
    }
    m_entries[size_t(entry)] = pack(views);
}

void EntryStore::insert(int at, const std::array<std::string_view, FieldCount> &utf8)
{
    Block b = pack(utf8);
    if (at >= size())
        m_entries.push_back(std::move(b));
    else
        m_entries.insert(m_entries.begin() + at, std::move(b));
}

void EntryStore::insert(int at, const QStringList &twelve)
{
    std::array<std::string, FieldCount> keep;
    std::array<std::string_view, FieldCount> views;
    // Fields missing from a short list stay empty, and extra ones are ignored.
    for (int i = 0; i < FieldCount && i < twelve.size(); ++i) {
        keep[size_t(i)] = twelve.at(i).toStdString();
        views[size_t(i)] = keep[size_t(i)];
    }
    insert(at, views);
}

void EntryStore::insert(int at, const EntryStore &from, int first, int count)
{
    // A negative count copies nothing.
    std::vector<int> entries(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        entries[size_t(i)] = first + i;
    insert(at, from, entries);
}

void EntryStore::insert(int at, const EntryStore &from, const std::vector<int> &entries)
{
    std::vector<Block> blocks;
    blocks.reserve(entries.size());
    if (&from == this) {
        for (int i : entries)
            blocks.push_back(clone(m_entries[size_t(i)].get()));
    } else {
        // The same block with each pool id translated into this store's pool.
        std::vector<uint32_t> ids(from.m_pool.size(), TextPool::npos);
        for (int i : entries) {
            Block b = clone(from.m_entries[size_t(i)].get());
            uint32_t shared[kShared];
            std::memcpy(shared, b.get(), sizeof shared);
            for (uint32_t &id : shared) {
                uint32_t &mapped = ids[id];
                if (mapped == TextPool::npos)
                    mapped = m_pool.intern(from.m_pool.text(id));
                id = mapped;
            }
            std::memcpy(b.get(), shared, sizeof shared);
            blocks.push_back(std::move(b));
        }
    }
    // An index past the end appends.
    m_entries.insert(m_entries.begin() + std::min(at, size()), std::make_move_iterator(blocks.begin()),
                     std::make_move_iterator(blocks.end()));
}

void EntryStore::remove(int first, int count)
{
    // Unchecked, so first and count must lie within the store.
    m_entries.erase(m_entries.begin() + first, m_entries.begin() + first + count);
}

void EntryStore::move(int first, int count, int to)
{
    // `to` is where the first moved entry ends up. Example: ABCDE with move(1, 2, 3) gives ADEBC,
    // with B at index 3.
    const auto begin = m_entries.begin();
    if (to < first)
        std::rotate(begin + to, begin + first, begin + first + count);
    else if (to > first)
        std::rotate(begin + first, begin + first + count, begin + to + count);
}

// `order` lists old indexes in their new order, and each index must appear once: a block can only
// be moved out once.
void EntryStore::reorder(const std::vector<int> &order)
{
    std::vector<Block> out;
    out.reserve(m_entries.size());
    for (int from : order)
        out.push_back(std::move(m_entries[size_t(from)]));
    m_entries = std::move(out);
}

void EntryStore::clear()
{
    *this = EntryStore();
}

bool EntryStore::containsPath(const QString &path) const
{
    const std::string utf8 = path.toStdString();
    const auto [folder, tail] = splitPath(utf8);
    // find does not intern, so the lookup leaves the pool unchanged. A folder never interned means
    // a quick false.
    const uint32_t id = m_pool.find(folder);
    if (id == TextPool::npos)
        return false; // no entry lies in that folder
    // A linear scan that compares folder ids and tails, without building any QString.
    for (int i = 0; i < size(); ++i) {
        const Unpacked u = unpack(i);
        if (u.shared[kFolderSlot] == id && u.own[OwnPathTail] == tail)
            return true;
    }
    return false;
}

void EntryStore::appendLines(int entry, std::string &out) const
{
    const Unpacked u = unpack(entry);
    // Twelve lines per entry, each ended by CRLF, with the path written as folder then tail.
    for (int f = 0; f < FieldCount; ++f) {
        const int where = kWhere[f];
        if (where >= 0) {
            out.append(m_pool.text(u.shared[where]));
        } else {
            if (f == index(Field::Path))
                out.append(m_pool.text(u.shared[kFolderSlot]));
            out.append(u.own[-1 - where]);
        }
        out.append("\r\n", 2);
    }
}

size_t EntryStore::bytesUsed() const
{
    size_t total = m_entries.capacity() * sizeof(Block) + m_pool.bytesUsed();
    // Each block is decoded to learn its length, so this takes time in proportion to the entry
    // count.
    for (int i = 0; i < size(); ++i)
        total += unpack(i).blockSize;
    return total;
}

} // namespace tavlo
