#include "platform/file_name.h"

#include "platform/direction_control.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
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
    // Cut between two graphemes, never inside one (a flag's two letters, an
    // accent and its letter, an emoji sequence). Each UTF-16 unit takes a
    // byte at least, so past room + 1 units nothing fits: the end of the text
    // looked at is never taken for a boundary.
    const QString whole = name.left(std::min(name.size() - extension.size(), room + 1));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        bytes += QStringView(whole).mid(kept, at - kept).toUtf8().size();
        if (bytes > room)
            break;
        kept = at;
    }
    QString stem = whole.left(kept);
    // Nor a name that ends in a point or a blank, which Windows refuses.
    static const QRegularExpression end(QStringLiteral("[._ ]+$"));
    stem.remove(end);
    return (stem.isEmpty() ? QStringLiteral("fichier") : stem) + extension;
}

QString readableFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        // A direction control shows the name in another order than it is
        // written, a false ".pdf" ending included.
        if (isDirectionControl(c))
            continue;
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c))
                   ? QLatin1Char('_')
                   : c;
    }
    while (out.contains(QStringLiteral("..")))
        out.replace(QStringLiteral(".."), QStringLiteral("."));
    return out;
}
