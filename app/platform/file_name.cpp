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
    if (out.toUtf8().size() > kLongestFileName) {
        // The start of the name is kept, and its extension: "contrat_<a
        // reference of a million characters>.pdf" is offered as the
        // reference's first part followed by ".pdf".
        const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 && out.size() - dot <= 10 ? out.mid(dot) : QString();
        QString stem = out.left(out.size() - extension.size());
        const qsizetype room = kLongestFileName - extension.toUtf8().size();
        // Every character kept is one UTF-16 unit of at most 3 UTF-8 bytes.
        stem.truncate(std::min(stem.size(), room));
        while (stem.toUtf8().size() > room)
            stem.chop(1);
        stem.remove(edges);
        out = (stem.isEmpty() ? QStringLiteral("fichier") : stem) + extension;
    }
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
