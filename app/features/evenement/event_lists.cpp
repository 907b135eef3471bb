/*
 * Builds and splits the codes of event-day records, compares scanned text with stored text, and
 * reads stored times. accessCode and parseCode are inverse as long as the prefix and the record id
 * hold no underscore; typedAs lets a scan differ in case or accents.
 */
#include "features/evenement/event_lists.h"

#include "core/clock.h"
#include "core/device_data/local_time_ids.h"

#include <QRandomGenerator>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace event_lists {

QString nouvelIdLocal() {
    QString id = QString::number(app_clock::now().toMSecsSinceEpoch());
    for (int i = 0; i < 4; ++i)
        id += QString::number(QRandomGenerator::system()->bounded(9));
    return id;
}

QString accessCode(const QString& prefix, const QString& reservationId, const QString& id) {
    return prefix + u'_' + reservationId + u'_' + id;
}

std::optional<ParsedCode> parseCode(const QString& code) {
    const QStringList pieces = code.split(u'_');
    if (pieces.size() < 3)
        return std::nullopt;
    // "personnel_a_b_17" has four pieces: mid(1, 2) joined gives "a_b", and the last is "17".
    return ParsedCode{pieces.mid(1, pieces.size() - 2).join(u'_'), pieces.last()};
}

namespace {

// Case folded, accents taken off.
QString folded(const QString& text) {
    // Decomposition splits "É" into "E" and a combining accent, which the loop drops, so folding
    // gives "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            out += c;
    return out.toCaseFolded();
}

} // namespace

QString asciiOnly(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c.unicode() < 0x80)
            out += c;
    return out;
}

bool typedAs(const QString& scanned, const QString& stored) {
    const QString typed = folded(scanned);
    // For a stored "É12", a scanned "e12" matches the first form and "12" the second.
    return typed == folded(stored) || typed == folded(asciiOnly(stored));
}

std::optional<QDateTime> readTime(const QString& iso) {
    return local_time_ids::readIso(iso);
}

QString hourOf(const QString& iso) {
    const std::optional<QDateTime> when = readTime(iso);
    return when ? when->toLocalTime().toString(u"HH:mm"_s) : QString();
}

std::optional<QString> KeptIsoTime::read(const QJsonValue& v) const {
    if (!v.isString() || !readTime(v.toString()))
        return std::nullopt;
    return v.toString();
}

} // namespace event_lists
