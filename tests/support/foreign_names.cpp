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
    QTest::newRow("combining accents") << QStringLiteral("Ade\u0301\u0323kunle\u0329 Ọ̀ṣun");
}

QString fault(const PdfProbe& pdf, const PdfProbe& latin, const QString& name) {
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
    if (pictured && pdf.images().size() <= latin.images().size())
        return QStringLiteral("no picture drawn for the emoji of \"%1\"").arg(name);
    return {};
}

} // namespace foreign_names
