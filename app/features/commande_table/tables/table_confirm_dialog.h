#pragma once

#include <QCoroTask>
#include <QString>

class QPushButton;

// Asks a yes-or-no question in a dialog: its text (object name
// "avertissement"), "Annuler" ("annuler") and the given confirm button
// ("confirmer"). True only when confirmed; closing it otherwise answers no.
QCoro::Task<bool> askTableConfirmation(QString objectName, QString title, QString text, QPushButton* confirm);
