#include "features/pos/payment_text.h"

#include "core/format/money_formatter.h"

namespace payment_text {

namespace {

bool split(const Vente& vente) {
    return vente.paiementsMixtes && !vente.paiementsMixtes->isEmpty();
}

} // namespace

QString label(const Vente& vente) {
    return split(vente) ? QStringLiteral("Mixte") : pos_models::enumLabel(vente.modePaiement);
}

QStringList parts(const Vente& vente, const MoneyFormatter& money, const QString& between) {
    QStringList out;
    if (!split(vente))
        return out;
    for (const PaiementLigne& p : *vente.paiementsMixtes)
        out << pos_models::enumLabel(p.mode) + between + money.format(p.montant);
    return out;
}

} // namespace payment_text
