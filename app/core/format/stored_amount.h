#pragma once

#include <QString>

// An amount a record holds, where the record is shown as it is (a price in a
// catalogue): a whole amount as the money format writes it; one stored with
// decimals keeps them after a comma ("2 500,75 FCFA"), never shown as a whole
// amount it is not. `symbol` as MoneyFormatter takes it.
QString moneyAsStored(double amount, const QString& symbol);
// The same in FCFA.
QString fcfaAsStored(double amount);
