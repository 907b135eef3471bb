// Copies a TrueType font under another family name: the family, full and
// PostScript names of its name table are replaced, every other table is copied
// as it is, so the glyphs draw exactly as the original's.
// Usage: font_family <input.ttf> <output.ttf> <family> <PostScript name>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>
#include <cstdio>

namespace {

// Rewrites a font file in memory: reads the table directory, swaps the name table for one with new
// names, then lays all tables out again with fresh offsets and checksums. The offsets must be
// recomputed because the new name table may differ in length, moving whatever follows it. The head
// table holds a checksum of the whole file, so its field is zeroed first and filled in last.
// Nothing is written until the whole result is built, so malformed input leaves the output
// untouched.
struct Table {
    QByteArray tag;
    QByteArray data;
};

// Reads big-endian, as the font format stores numbers. There is no bounds check: the caller makes
// sure that two bytes exist at `at`.
quint16 u16(const QByteArray& b, qsizetype at) {
    return qFromBigEndian<quint16>(b.constData() + at);
}

quint32 u32(const QByteArray& b, qsizetype at) {
    return qFromBigEndian<quint32>(b.constData() + at);
}

void put16(QByteArray& b, quint16 v) {
    char bytes[2];
    qToBigEndian(v, bytes);
    b.append(bytes, 2);
}

void put32(QByteArray& b, quint32 v) {
    char bytes[4];
    qToBigEndian(v, bytes);
    b.append(bytes, 4);
}

// Sums the data as big-endian 32-bit words, wrapping on overflow as the format expects. A copy is
// padded with zeros to a whole word: 6 bytes get 2 more, 8 get none.
quint32 checksum(const QByteArray& data) {
    QByteArray padded = data;
    padded.append((4 - padded.size() % 4) % 4, '\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += u32(padded, i);
    return sum;
}

// The name table with the family (1), full (4), PostScript (6) and typographic
// family (16) names replaced, in the encoding of each record's platform.
// Empty when the table is shorter than its records say.
QByteArray renamed(const QByteArray& name, const QString& family, const QString& postScript) {
    if (name.size() < 6)
        return {};
    const quint16 count = u16(name, 2);
    const quint16 storage = u16(name, 4);
    // A header of 6 bytes, then 12 per record; past this check the record fields can be read
    // without leaving the table.
    if (name.size() < 6 + 12 * qsizetype(count) || name.size() < storage)
        return {};
    QByteArray records;
    QByteArray strings;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype at = 6 + 12 * qsizetype(i);
        const quint16 platform = u16(name, at);
        const quint16 nameId = u16(name, at + 6);
        QByteArray text = name.mid(storage + u16(name, at + 10), u16(name, at + 8));
        if (nameId == 1 || nameId == 4 || nameId == 6 || nameId == 16) {
            const QString value = nameId == 6 ? postScript : family;
            // One byte per character for platform 1, two for the others: a four-letter family
            // takes 4 bytes or 8.
            if (platform == 1) {
                text = value.toLatin1();
            } else {
                text.clear();
                for (const QChar c : value)
                    put16(text, c.unicode());
            }
        }
        // The platform, encoding, language and name ids are kept; length and offset are rewritten,
        // since the strings are packed anew in record order.
        records.append(name.mid(at, 8));
        put16(records, quint16(text.size()));
        put16(records, quint16(strings.size()));
        strings.append(text);
    }
    QByteArray out;
    put16(out, 0);
    put16(out, count);
    put16(out, quint16(6 + records.size()));
    return out + records + strings;
}

int fail(const char* message) {
    std::fprintf(stderr, "font_family: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return fail("usage: <input.ttf> <output.ttf> <family> <PostScript name>");
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return fail("cannot read the input");
    const QByteArray font = in.readAll();
    if (font.size() < 12 || u32(font, 0) != 0x00010000u)
        return fail("not a TrueType font");
    const quint16 numTables = u16(font, 4);
    if (font.size() < 12 + 16 * qsizetype(numTables))
        return fail("truncated table directory");
    QList<Table> tables;
    bool hasName = false;
    for (quint16 i = 0; i < numTables; ++i) {
        const qsizetype entry = 12 + 16 * qsizetype(i);
        const quint32 offset = u32(font, entry + 8);
        const quint32 length = u32(font, entry + 12);
        // Added as qsizetype, so that on a 64-bit build two large 32-bit values cannot wrap around
        // and pass the check.
        if (qsizetype(offset) + qsizetype(length) > font.size())
            return fail("a table lies outside the file");
        Table t{font.mid(entry, 4), font.mid(offset, length)};
        if (t.tag == "name") {
            t.data = renamed(t.data, QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]));
            if (t.data.isEmpty())
                return fail("a malformed name table");
            hasName = true;
        } else if (t.tag == "head" && t.data.size() >= 12) {
            t.data.replace(8, 4, QByteArray(4, '\0')); // checkSumAdjustment, set once the file is whole
        }
        tables.append(t);
    }
    if (!hasName)
        return fail("no name table");

    // The same header and table order; each table starts on four bytes.
    QByteArray out = font.left(12);
    QByteArray body;
    // Table data begins after the directory, at 172 for ten tables. This start and the padded body
    // are both multiples of four, which keeps each table aligned.
    qsizetype offset = 12 + 16 * qsizetype(numTables);
    qsizetype headAt = -1;
    for (const Table& t : tables) {
        out.append(t.tag);
        put32(out, checksum(t.data));
        put32(out, quint32(offset + body.size()));
        // The directory holds the real length, without the padding.
        put32(out, quint32(t.data.size()));
        if (t.tag == "head")
            headAt = offset + body.size();
        body.append(t.data);
        body.append((4 - body.size() % 4) % 4, '\0');
    }
    out.append(body);
    if (headAt >= 0) {
        char adjustment[4];
        // Computed while the field is still zero, so that the finished file sums to 0xB1B0AFBA.
        qToBigEndian<quint32>(0xB1B0AFBAu - checksum(out), adjustment);
        out.replace(headAt + 8, 4, QByteArray(adjustment, 4));
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return fail("cannot write the output");
    return 0;
}
