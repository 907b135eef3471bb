/*
 * Builds the dialog, wires its two buttons to close it with false or true, then suspends the
 * caller until that value comes back.
 */
#include "features/commande_table/tables/table_confirm_dialog.h"

#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QCoro::Task<bool> askTableConfirmation(QString objectName, QString title, QString text,
                                       QPushButton* confirm) {
    auto* dialog = new SheetScaffold(title);
    dialog->setObjectName(objectName);
    QLabel* label = textLabel(text, TextStyle::BodyMedium);
    label->setObjectName(u"avertissement"_s);
    dialog->column()->addWidget(label);
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    // Replaces any object name the caller gave the button.
    confirm->setObjectName(u"confirmer"_s);
    dialog->addAction(confirm);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    // An invalid QVariant converts to false, so a dialog closed without a value counts as a
    // refusal.
    const QVariant answer = co_await dialog->openAsDialog();
    co_return answer.toBool();
}
