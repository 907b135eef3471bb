#pragma once

#include <QCoroTask>
#include <QString>

// A question in a dialog named "confirmation": `text` (plain) under `title`, then
// "Annuler" ("annuler") and `action` ("confirmer", in `variant`). True only when
// `action` was chosen.
QCoro::Task<bool> confirmDialog(QString title, QString text, QString action,
                                QString variant = QStringLiteral("danger"));
