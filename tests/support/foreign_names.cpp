/*
 * Supplies names that are hard to draw as QtTest rows, and judges how a finished PDF shows them.
 * The row functions only fill a data table. The two checks query PdfProbe and return the first
 * problem as text, so an empty string means the name passed. The count of open direction controls
 * works on a plain string and needs no PDF.
 */
#include "support/foreign_names.h"

#include <QTest>

namespace foreign_names {

namespace {

// Emoji, flags' letters, joiners and the emoji variation selector.
bool isPictured(char32_t c) {
    return c >= 0x1F000 || c == 0xFE0F || c == 0x200D || (c >= 0x2600 && c <= 0x27BF);
}

} // namespace

void addRows() {
    QTest::addColumn<QString>("name");
    QTest::newRow("Arabic") << QStringLiteral("عائشة");
    QTest::newRow("emoji") << QStringLiteral("Fête 🎉 d'Awa");
    QTest::newRow("flag") << QStringLiteral("Soirée 🇨🇮 Abidjan");
    QTest::newRow("Chinese") << QStringLiteral("王秀英");
    QTest::newRow("Latin beside Arabic") << QStringLiteral("Aminata عائشة Koné");
    // The acute accent is stored before the dot below, the reverse of canonical order, so this
    // name is only found by a search that normalizes both sides.
    QTest::newRow("combining accents") << QStringLiteral("Ade\u0301\u0323kunle\u0329 Ọ̀ṣun");
}

void addDirectionControlRows(const QString& name) {
    QTest::addColumn<QString>("marked");
    const struct {
        const char* tag;
        char16_t mark;
    } openers[] = {{"open LRE", 0x202A}, {"open RLE", 0x202B}, {"open LRO", 0x202D}, {"open RLO", 0x202E},
                   {"open LRI", 0x2066}, {"open RLI", 0x2067}, {"open FSI", 0x2068}};
    for (const auto& o : openers)
        QTest::newRow(o.tag) << QChar(o.mark) + name;
    // `name` must hold a space: the closer goes right before it, so "A B" becomes "A", the mark,
    // then " B".
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    for (const auto& [tag, mark] :
         {std::pair{"stray PDF", char16_t(0x202C)}, std::pair{"stray PDI", char16_t(0x2069)}})
        QTest::newRow(tag) << name.left(space) + QChar(mark) + name.mid(space);
    QTest::newRow("stray PDI, then an open RLI")
        << name.left(space) + QChar(0x2069) + QChar(0x2067) + name.mid(space);
}

QString placeFault(const PdfProbe& pdf, const QStringList& before, const QString& marked,
                   const QStringList& after, int page) {
    QString plain = marked;
    // Category Other_Format covers the direction controls, which take no place on the page and
    // would otherwise cling to a word.
    plain.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    // Words are checked one at a time because a right-to-left name stands on the line with its
    // first word rightmost; the whole name in typed order would not match.
    for (const QString& word : plain.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString fault = pdf.lineOrderFault(page, before + QStringList{word} + after);
        if (!fault.isEmpty())
            return QStringLiteral("\"%1\": %2").arg(word, fault);
    }
    return {};
}

QString fault(const PdfProbe& pdf, const PdfProbe& latin, const QString& name) {
    // Pictures cannot be found by a text search, so they are taken out first: "Fête 🎉 d'Awa" is
    // searched as "Fête  d'Awa", whose doubled space finds() ignores.
    QString letters;
    bool pictured = false;
    for (const uint code : name.toUcs4()) {
        const char32_t c = code;
        if (isPictured(c))
            pictured = true;
        else
            letters += QString::fromUcs4(&c, 1);
    }
    if (!pdf.finds(letters))
        return QStringLiteral("\"%1\" not found in:\n%2").arg(letters, pdf.text());
    // Images present in both documents, such as a logo, cancel out; one more than in the Latin
    // document is enough.
    if (pictured && pdf.images().size() <= latin.images().size())
        return QStringLiteral("no picture drawn for the emoji of \"%1\"").arg(name);
    return {};
}

// Keeps a stack of what is open, the innermost last; `at` must not exceed the length of `line`.
int openAt(const QString& line, qsizetype at) {
    QList<bool> open; // true: an isolate
    for (qsizetype i = 0; i < at; ++i) {
        const char16_t u = line.at(i).unicode();
        if (u >= 0x202A && u <= 0x202E && u != 0x202C) {
            open << false;
        } else if (u >= 0x2066 && u <= 0x2068) {
            open << true;
        } else if (u == 0x202C) {
            // PDF closes only an innermost embedding or override; inside an isolate it is ignored.
            if (!open.isEmpty() && !open.last())
                open.removeLast();
        } else if (u == 0x2069 && open.contains(true)) {
            // PDI also closes embeddings left open inside its isolate: after RLI, LRE, PDI the
            // count is 0. The contains(true) test guarantees that this loop ends.
            while (!open.last())
                open.removeLast();
            open.removeLast();
        }
    }
    return int(open.size());
}

} // namespace foreign_names
