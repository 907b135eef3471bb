#pragma once

#include "features/pos/pos_models.h"

#include <QString>
#include <QStringList>

class MoneyFormatter;

// How a sale was paid, in the words every receipt and list of the till uses.
// The stored mode of a split payment is only its first part's: these say it was split.
namespace payment_text {

// "Mixte" for a payment split over several modes, else the mode's label.
QString label(const Vente& vente);
// The parts of a split payment in the order entered, each "<mode><between><amount>";
// none for a payment in one mode.
QStringList parts(const Vente& vente, const MoneyFormatter& money, const QString& between);
// How the ledger's notes name the payment: the mode's label, or for a split
// payment "Mixte : " and its parts, each its amount then its mode
// ("Mixte : 3 000 Espèces + 2 000 Wave"), as the single entry's mode is only
// the first part's.
QString ledgerText(const Vente& vente);

} // namespace payment_text
