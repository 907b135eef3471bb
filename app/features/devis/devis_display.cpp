/*
 * Turns a quote's status, event type and numbers into the text and colour that a reader sees.
 * Colours are returned as pointers to members of AppColorsData, so the caller picks the palette
 * they are read from.
 */
#include "features/devis/devis_display.h"

#include "core/format/money_formatter.h"
#include "ui/kit/inputs.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace devis_display {

QColor AppColorsData::*statutColour(DevisStatut statut) {
    switch (statut) {
    case DevisStatut::brouillon:
        return &AppColorsData::textMuted;
    case DevisStatut::envoye:
        return &AppColorsData::info;
    case DevisStatut::signe:
        return &AppColorsData::success;
    case DevisStatut::refuse:
        return &AppColorsData::error;
    case DevisStatut::converti:
        return &AppColorsData::gold;
    }
    // Reached only by a value outside the enum. With no default label above, compilers can warn
    // when a new status lacks a case.
    return &AppColorsData::textMuted;
}

Shown shownStatut(const Devis& devis, const QDateTime& now) {
    // Expiry is tested first because it is derived from the date: the stored status of such a
    // quote is still envoye.
    if (devis.isExpire(now))
        return {u"Expiré"_s, &AppColorsData::warning};
    return {devisStatutLabel(devis.statut), statutColour(devis.statut)};
}

QString typeLabel(const QString& key) {
    for (const auto& [type, label] : typeEvenementLabels())
        if (type == key)
            return label;
    return key;
}

QString quantite(double value) {
    return quantityText(value);
}

QString entier(double value) {
    const double rounded = std::round(value); // halves away from zero
    // Converting NaN, infinity or a huge double to qint64 is undefined, hence the guard. The
    // integer route also prints -0.4 as "0" without a sign.
    if (std::isfinite(rounded) && std::fabs(rounded) < 1e15)
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'f', 0);
}

} // namespace devis_display
