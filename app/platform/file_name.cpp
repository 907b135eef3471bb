#include "platform/file_name.h"

#include <QRegularExpression>

QString safeFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool kept = c.isLetter() || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
                          c == QLatin1Char('.');
        if (kept)
            out += c;
        else if (!out.endsWith(QLatin1Char('_')))
            out += QLatin1Char('_');
    }
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    static const QRegularExpression edges(QStringLiteral("^[._]+|[._]+$"));
    out.replace(dots, QStringLiteral("."));
    out.remove(edges);
    return out.isEmpty() ? QStringLiteral("fichier") : out;
}

QString readableFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c))
                   ? QLatin1Char('_')
                   : c;
    while (out.contains(QStringLiteral("..")))
        out.replace(QStringLiteral(".."), QStringLiteral("."));
    return out;
}
