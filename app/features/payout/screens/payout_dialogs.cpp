#include "features/payout/screens/payout_dialogs.h"

#include "core/errors.h"
#include "core/format/money_formatter.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/theme/app_theme.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace payout_dialogs {

QCoro::Task<std::optional<QString>> ask(PayoutQuestion question) {
    auto* dialog = new SheetScaffold(question.title);
    dialog->setObjectName(u"payoutDialog"_s);
    auto* text = textLabel(question.text, TextStyle::BodyMedium, dialog);
    text->setObjectName(u"question"_s);
    dialog->column()->addWidget(text);
    QLineEdit* field = nullptr;
    CaptionedField* captioned = nullptr;
    if (!question.fieldLabel.isEmpty()) {
        field = new QLineEdit(question.fieldText, dialog);
        field->setObjectName(u"champ"_s);
        CaptionedField::Check check;
        if (question.numeric) {
            acceptAmount(field);
            check = checks::amountAboveZero(field);
        }
        captioned = new CaptionedField(question.fieldLabel, field, std::move(check), dialog);
        dialog->column()->addWidget(captioned);
    }
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QPushButton* confirm = dialog->addAction(question.confirm, question.confirmVariant);
    confirm->setObjectName(u"confirmer"_s);
    confirm->setDefault(true);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, field, captioned] {
        if (!field) {
            dialog->close(QString(u""_s));
            return;
        }
        if (!captioned->validate()) // a refused amount is said under the field
            return;
        dialog->close(amountValidatorOf(field) ? amountDigits(field) : field->text().trimmed());
    });
    const QVariant answer = co_await dialog->openAsDialog();
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

QString writtenDate(const QString& iso, bool withTime) {
    const QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!when.isValid())
        return {};
    // The date and time as written: formatted in the text's own offset.
    return QLocale().toString(when, withTime ? u"dd/MM/yyyy · HH:mm"_s : u"dd/MM/yyyy"_s);
}

QString failureText(std::exception_ptr error) {
    return userMessage(error, {.refusal = FailureTexts::Refusal::TextForm});
}

} // namespace payout_dialogs
