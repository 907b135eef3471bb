/*
 * Asks a yes or no question in a sheet and hands the answer back to the awaiting coroutine. Each
 * button closes the sheet with a bool, which comes out of openAsDialog() as a QVariant.
 */
#include "ui/kit/confirm_dialog.h"

#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<bool> confirmDialog(QString title, QString text, QString action, QString variant) {
    auto* dialog = new SheetScaffold(title);
    dialog->setObjectName(QStringLiteral("confirmation"));
    QLabel* body = textLabel(text, TextStyle::BodyMedium, dialog);
    body->setObjectName(QStringLiteral("question"));
    dialog->column()->addWidget(body);
    QPushButton* cancel = dialog->addAction(QStringLiteral("Annuler"));
    cancel->setObjectName(QStringLiteral("annuler"));
    QPushButton* ok = dialog->addAction(action, variant);
    ok->setObjectName(QStringLiteral("confirmer"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    // The buttons are connected before this suspends, since nothing after it runs until the dialog
    // is answered.
    const QVariant answer = co_await dialog->openAsDialog();
    // A QVariant holding no value converts to false, so it counts as a refusal.
    co_return answer.toBool();
}
