#include "platform/file_name.h"
#include "platform/visible_text.h"
#include "platform/whole_match.h"

#include <QCryptographicHash>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// What a file name keeps of outside data: its accents composed (an accent
// typed or pasted as a letter and a combining mark becomes the one accented
// letter), each run of blanks and line or paragraph separators one space,
// nothing invisible (a direction control would show the name in another order
// than it is written, a false ".pdf" ending included), and no half of a
// surrogate pair.
QString fileNameLetters(const QString& name) {
    const QString composed = name.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar c = composed.at(i);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < composed.size() && composed.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, composed.at(++i));
        if (separatesWords(code)) {
            if (!out.isEmpty() && !out.endsWith(QLatin1Char(' ')))
                out += QLatin1Char(' ');
        } else if (QChar::isMark(code) && (out.isEmpty() || out.endsWith(QLatin1Char(' ')))) {
            // A combining mark with no letter to sit on: nothing a reader can place.
        } else if (!isInvisible(code)) {
            out += QString::fromUcs4(&code, 1);
        }
    }
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// A name Windows gives to a device whatever its extension and case ("con",
// "NUL.pdf", "Com1 .txt"): opening it opens the device, not a file. A "_"
// after its first part makes it a file name like any other.
QString notADevice(const QString& name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    QStringView base = QStringView(name).left(dot < 0 ? name.size() : dot);
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    static const QRegularExpression device = wholeTextPattern(
        QStringLiteral("con|prn|aux|nul|conin\\$|conout\\$|(com|lpt)[0-9\u00B9\u00B2\u00B3]"),
        QRegularExpression::CaseInsensitiveOption);
    if (!device.match(base).hasMatch())
        return name;
    return base.toString() + QLatin1Char('_') + name.mid(dot < 0 ? name.size() : dot);
}

// Neither a device's name nor one that ends in a point or a blank, which
// Windows takes away, so the file made is not the one named.
QString windowsFileName(QString name) {
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return notADevice(name);
}

QString cutWithin(const QString& name, const QString& whole, bool fingerprinted = false);

// Where the extension of `name` starts (a last point within its last ten
// characters, not the first one), or its size when it has none.
qsizetype extensionAt(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && name.size() - dot <= 10 ? dot : name.size();
}

// A stem that ends as a fingerprinted one does ("-" and eight or sixteen
// hexadecimal digits, in any case as Windows reads them): left as it is, it
// could be the very file another name was given.
bool endsLikeFingerprint(const QString& name) {
    static const QRegularExpression tail(QStringLiteral("-[0-9a-f]{8}([0-9a-f]{8})?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return tail.match(QStringView(name).left(extensionAt(name))).hasMatch();
}

} // namespace

QString safeFileName(const QString& name) {
    const QString letters = fileNameLetters(name);
    QString out;
    out.reserve(letters.size());
    // Read by code point: a letter past U+FFFF (Adlam) is a letter.
    bool afterLetter = false;
    for (const char32_t c : letters.toUcs4()) {
        // A mark stays with the letter it sits on (a vowel sign, an accent
        // with no composed form); one after anything else is dropped.
        if (QChar::isMark(c)) {
            if (afterLetter)
                out += QString::fromUcs4(&c, 1);
            continue;
        }
        afterLetter = QChar::isLetter(c) || QChar::isDigit(c);
        if (afterLetter || c == U'-' || c == U'_' || c == U'.')
            out += QString::fromUcs4(&c, 1);
        else if (!out.endsWith(QLatin1Char('_')))
            out += QLatin1Char('_');
    }
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    static const QRegularExpression edges(QStringLiteral("^[._]+|[._]+$"));
    out.replace(dots, QStringLiteral("."));
    out.remove(edges);
    // Fingerprinted as given: two names that differ only in the signs
    // replaced above ("A/1", "A:1") stay apart when cut.
    out = cutWithin(out.normalized(QString::NormalizationForm_C),
                    name.normalized(QString::NormalizationForm_C));
    return out.isEmpty() ? QStringLiteral("fichier") : windowsFileName(out);
}

QString withinLongestFileName(const QString& given) {
    // Composed first: a name typed with combining accents gives the same name.
    const QString name = given.normalized(QString::NormalizationForm_C);
    return cutWithin(name, name);
}

namespace {

// `name` cut as withinLongestFileName says, with the fingerprint of `whole`,
// the name it was made from; `fingerprinted`: with it even when it fits.
QString cutWithin(const QString& name, const QString& whole, bool fingerprinted) {
    if (!fingerprinted && name.toUtf8().size() <= kLongestFileName)
        return windowsFileName(name);
    // The start of the name is kept, and its extension: "contrat_<a reference
    // of a million characters>.pdf" is offered as the reference's first part
    // followed by ".pdf". Two long names that differ past the cut stay apart:
    // a fingerprint of the whole name ends the part kept.
    const qsizetype dot = extensionAt(name);
    QString extension = dot < name.size() ? name.mid(dot) : QString();
    // The name ends as the extension does: never in a point or a blank.
    while (extension.endsWith(QLatin1Char('.')) || extension.endsWith(QLatin1Char(' ')))
        extension.chop(1);
    // Eight digits keep apart the few names adjusted whole; a cut one takes
    // sixteen, as any number of long names may share their kept start.
    const auto fingerprintOf = [&whole](qsizetype digits) -> QString {
        return QLatin1Char('-') +
               QString::fromLatin1(
                   QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha256).toHex().left(digits));
    };
    QString fingerprint = fingerprintOf(8);
    if (QStringView(name).left(dot).toUtf8().size() + fingerprint.size() + extension.toUtf8().size() >
        kLongestFileName)
        fingerprint = fingerprintOf(16);
    const qsizetype room = kLongestFileName - extension.toUtf8().size() - fingerprint.size();
    // Cut between two graphemes, never inside one (a flag's two letters, an
    // accent and its letter, an emoji sequence). Each UTF-16 unit takes a
    // byte at least, so past room + 1 units nothing fits: the end of the text
    // looked at is never taken for a boundary.
    const QString start = name.left(std::min(dot > 0 && !extension.isEmpty() ? dot : name.size(), room + 1));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, start);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        // The finder may put a boundary between the two halves of a
        // surrogate pair (after some Indic signs): never cut there, and count
        // the pair's four bytes together, not each half as one "?".
        if (start.at(at - 1).isHighSurrogate())
            continue;
        bytes += QStringView(start).mid(kept, at - kept).toUtf8().size();
        if (bytes > room)
            break;
        kept = at;
    }
    QString stem = start.left(kept);
    // Nor a name that ends in a point or a blank, which Windows refuses.
    static const QRegularExpression end(QStringLiteral("[._ ]+$"));
    stem.remove(end);
    return (stem.isEmpty() ? QStringLiteral("fichier") : stem) + fingerprint + extension;
}

} // namespace

QString readableFileName(const QString& name) {
    // Direction controls dropped with the other invisible characters: one
    // shows the name in another order than it is written, a false ".pdf"
    // ending included.
    QString out = fileNameLetters(name);
    for (QChar& c : out)
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    while (out.contains(QStringLiteral("..")))
        out.replace(QStringLiteral(".."), QStringLiteral("."));
    // Nothing, or only dots and blanks, names no file of its own ("." is the folder).
    static const QRegularExpression nothing = wholeTextPattern(QStringLiteral("[. ]*"));
    return nothing.match(out).hasMatch() ? QStringLiteral("fichier") : windowsFileName(out);
}

QString readableFileName(const QString& prefix, const QString& name, const QString& extension) {
    return readableFileName(prefix, name, extension, name);
}

QString readableFileName(const QString& prefix, const QString& shownName, const QString& extension,
                         const QString& givenName, const QString& another) {
    const QString shown = readableFileName(shownName.normalized(QString::NormalizationForm_C));
    const QString plain = prefix + shown + extension;
    // Fingerprinted over what was given, exactly, and only when a sign had to
    // be replaced or dropped ("A/1" and "A:1" are both shown "A_1"), when
    // composing changed the name (a Kelvin sign is shown "K"), or when the
    // name ends as a fingerprinted one would, or starts as another
    // document's does. Case is left alone: a name keeps the file name it is
    // known by.
    const bool lookAlike =
        endsLikeFingerprint(plain) || (!another.isEmpty() && plain.startsWith(another, Qt::CaseInsensitive));
    return cutWithin(plain, prefix + givenName + extension, shown != shownName || lookAlike);
}
