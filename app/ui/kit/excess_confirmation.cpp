/*
 * Asks whether to go on with an excessive amount, and words the sentence that says by how much.
 * The caller decides that there is an excess and passes the finished text; nothing here compares
 * amounts.
 */
#include "ui/kit/excess_confirmation.h"

#include "core/format/money_formatter.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QCoro::Task<bool> confirmExcess(QString title, QString text, QString action) {
    auto* dialog = new SheetScaffold(title);
    dialog->setObjectName(u"confirmationExcedent"_s);
    QLabel* body = textLabel(text, TextStyle::BodyMedium, dialog);
    body->setObjectName(u"excedent"_s);
    dialog->column()->addWidget(body);
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    QPushButton* ok = dialog->addAction(action, QString()); // filled: going on is the choice asked about
    ok->setObjectName(u"confirmer"_s);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    // Suspends until the sheet closes; an empty answer reads as false, so only the confirm button
    // gives true.
    const QVariant answer = co_await dialog->openAsDialog();
    co_return answer.toBool();
}

// With "Le paiement", 5000, "le reste" and 20000 it reads "Le paiement dépasse de 5 000 FCFA le
// reste (20 000 FCFA)."
QString excessText(const QString& subject, double excess, const QString& reference, double referenceAmount) {
    return subject + u" dépasse de "_s + fcfa(excess) + u" "_s + reference + u" ("_s + fcfa(referenceAmount) +
           u")."_s;
}
