/*
 * Asks the question that comes before a payout write, and turns dates, failures and
 * receiving-method codes into the text shown. ask() is a coroutine suspended until its sheet
 * closes; what the buttons hand to close() comes back as a QVariant whose validity tells an answer
 * from a dismissal. The failure helpers word refusals in one shared form. methodLabel() and
 * methods() read the same table, so labels and order stay together.
 */
#include "features/payout/screens/payout_dialogs.h"

#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/format/money_formatter.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/code_text.h"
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
            // A QString makes a valid QVariant even when empty, so confirming without a field is
            // not mistaken for the plain close() of the cancel button.
            dialog->close(QString(u""_s));
            return;
        }
        if (!captioned->validate()) // a refused amount is said under the field
            return;
        // The validator on the field decides the form of the answer: digits for an amount, trimmed
        // text otherwise.
        dialog->close(amountValidatorOf(field) ? amountDigits(field) : field->text().trimmed());
    });
    const QVariant answer = co_await dialog->openAsDialog();
    // An optional field confirmed empty is still a valid answer, so callers must test the optional
    // and not the text.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

QString writtenDate(const QString& iso, bool withTime) {
    // The parsed value keeps the offset it was written with: a text ending in T23:30:00Z shows
    // 23:30 on a machine in any time zone.
    const QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!when.isValid())
        return {};
    // The date and time as written: formatted in the text's own offset.
    return QLocale().toString(when, withTime ? u"dd/MM/yyyy · HH:mm"_s : u"dd/MM/yyyy"_s);
}

QString failureText(std::exception_ptr error) {
    return userMessage(std::move(error), kRefusalTextForm);
}

QString failureLine(const QString& word, std::exception_ptr error) {
    // The leading :: names the global function with three arguments, not this one.
    return ::failureLine(word, std::move(error), kRefusalTextForm);
}

// Rethrows to learn the type, so the pointer must hold an exception. Statuses 400 to 499 give
// true; 500, or an exception of another type, gives false.
bool refusedByBackend(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.statusCode() >= 400 && e.statusCode() < 500;
    } catch (...) {
        return false;
    }
}

namespace {
// In the order the receiving account offers them.
using MethodEntries = QList<std::pair<QLatin1StringView, QString>>;
const MethodEntries& methodEntries() {
    // Built once, on the first call, so the returned reference stays valid afterwards.
    static const MethodEntries entries{{"WAVE"_L1, u"Wave"_s},
                                       {"ORANGE_MONEY"_L1, u"Orange Money"_s},
                                       {"MTN_MOMO"_L1, u"MTN Money"_s},
                                       {"MOOV_MONEY"_L1, u"Moov Money"_s},
                                       {"CASH"_L1, u"Espèces"_s}};
    return entries;
}
} // namespace

QString methodLabel(const QString& method) {
    return code_text::find(method, methodEntries(), method);
}

QList<QLatin1StringView> methods() {
    QList<QLatin1StringView> codes;
    for (const auto& entry : methodEntries())
        codes << entry.first;
    return codes;
}

} // namespace payout_dialogs
