#include "platform/file_name.h"

#include <QRegularExpression>
#include <algorithm>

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
    out = withinLongestFileName(out);
    return out.isEmpty() ? QStringLiteral("fichier") : out;
}

QString withinLongestFileName(const QString& name) {
    if (name.toUtf8().size() <= kLongestFileName)
        return name;
    // The start of the name is kept, and its extension: "contrat_<a reference
    // of a million characters>.pdf" is offered as the reference's first part
    // followed by ".pdf".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && name.size() - dot <= 10 ? name.mid(dot) : QString();
    const qsizetype room = kLongestFileName - extension.toUtf8().size();
    QString stem = name.left(std::min(name.size() - extension.size(), room));
    while (!stem.isEmpty() && (stem.toUtf8().size() > room || stem.back().isHighSurrogate()))
        stem.chop(1);
    // Nor a name that ends in a point or a blank, which Windows refuses.
    static const QRegularExpression end(QStringLiteral("[._ ]+$"));
    stem.remove(end);
    return (stem.isEmpty() ? QStringLiteral("fichier") : stem) + extension;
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
