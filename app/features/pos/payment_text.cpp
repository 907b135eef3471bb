#include "features/pos/payment_text.h"

#include "core/format/money_formatter.h"

namespace payment_text {

namespace {

bool split(const Vente& vente) {
    return vente.paiementsMixtes && !vente.paiementsMixtes->isEmpty();
}

// Each part of a split payment as `shown` writes it from its mode's label and amount.
template <typename Shown> QStringList eachPart(const Vente& vente, Shown shown) {
    QStringList out;
    if (!split(vente))
        return out;
    for (const PaiementLigne& p : *vente.paiementsMixtes)
        out << shown(pos_models::enumLabel(p.mode), p.montant);
    return out;
}

} // namespace

QString label(const Vente& vente) {
    return split(vente) ? QStringLiteral("Mixte") : pos_models::enumLabel(vente.modePaiement);
}

QStringList parts(const Vente& vente, const MoneyFormatter& money, const QString& between) {
    return eachPart(vente, [&](const QString& mode, double montant) -> QString {
        return mode + between + money.format(montant);
    });
}

QString ledgerText(const Vente& vente) {
    if (!split(vente))
        return label(vente);
    // The mode stands where a unit would: "3 000 Espèces".
    const QStringList shown = eachPart(vente, [](const QString& mode, double montant) -> QString {
        return moneyFormatter(mode).format(montant);
    });
    return QStringLiteral("Mixte : ") + shown.join(QStringLiteral(" + "));
}

} // namespace payment_text
