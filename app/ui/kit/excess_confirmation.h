#pragma once

#include <QCoroTask>
#include <QString>

// Asks before an amount above what it is set against is kept (a payment above
// what is still due, a deposit above the total). `text` names the excess.
// True when the user goes on; false when cancelled or dismissed.
// Object names: "confirmationExcedent", "annuler", "confirmer".
QCoro::Task<bool> confirmExcess(QString title, QString text, QString action);

// "… dépasse de 5 000 FCFA …": the sentence's middle, one formatter for both amounts.
QString excessText(const QString& subject, double excess, const QString& reference, double referenceAmount);
