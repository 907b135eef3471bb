/*
 * Joins names into one text, isolating beforehand each name that holds a character able to disturb
 * the direction of its surroundings; an empty list gives an empty text.
 */
#include "core/format/listed_names.h"

#include "core/format/bidi_text.h"

namespace {

bool turnsOrReaches(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        // A letter beyond U+FFFF takes two UTF-16 units and shows its direction only once they are
        // joined: D802 DC00 is U+10800, a right-to-left letter.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (QChar::direction(code)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
        case QChar::DirB:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

QString listedNames(const QStringList& names, const QString& separator) {
    QStringList out;
    out.reserve(names.size());
    for (const QString& name : names)
        out << (turnsOrReaches(name) ? isolated(name) : name);
    return out.join(separator);
}
