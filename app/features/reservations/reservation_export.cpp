/*
 * Writes the WhatsApp text that goes with a reservation document and opens it as a link. The raw
 * record is first reduced to a few facts through a lenient field table, the balance is worked out
 * from the two amounts, and the lines are joined into one message. Nothing is kept between calls,
 * so each message reflects the record passed in.
 */
#include "features/reservations/reservation_export.h"

#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/json/json_fields.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "features/reservations/reservation_record.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"

namespace {

using json::field;
using namespace Qt::StringLiterals;

// What the message takes from the reservation's detail.
struct Facts {
    QString clientNom;
    QString reference;
    QString nomEvenement;
    // Left as the record's text, because the short date formatter takes a string.
    QString dateDebut;
    double montantTotal = 0;
    double acompteVerse = 0;
};

// Each field has a default, so an incomplete record still gives a message: a missing client name
// or date reads as empty text, a missing reference or event as the "none" sign, a missing amount
// as 0.
const json::Table<Facts> kFacts{
    "Reservation",
    {
        field({u"client"_s, u"nom"_s}, &Facts::clientNom, json::PlainText{}).orDefault(QString()),
        field(u"reference"_s, &Facts::reference, json::PlainText{}).orDefault(reservation_record::kNone),
        field(u"nomEvenement"_s, &Facts::nomEvenement, json::PlainText{})
            .orDefault(reservation_record::kNone),
        field(u"dateDebut"_s, &Facts::dateDebut, json::PlainText{}).orDefault(QString()),
        field(u"montantTotal"_s, &Facts::montantTotal, json::Amount{}).orDefault(0.0),
        field(u"acompteVerse"_s, &Facts::acompteVerse, json::Amount{}).orDefault(0.0),
    },
    json::Mode::Lenient};

} // namespace

namespace reservation_export {

QString whatsAppMessage(const QJsonObject& resa, const QString& title) {
    const Facts facts = kFacts.read(resa);
    const MoneyFormatter money = moneyFormatter(QStringLiteral("FCFA"));
    // Splits the difference into what is due and what was overpaid. For a total of 500000, a
    // deposit of 200000 leaves 300000 due; a deposit of 600000 leaves 0 due and 100000 over, which
    // adds a line below.
    const reservation_record::Balance left =
        reservation_record::balance(facts.montantTotal, facts.acompteVerse);
    QStringList lines{
        QStringLiteral("Bonjour ") + isolated(facts.clientNom) + QLatin1Char(','),
        QStringLiteral("Veuillez trouver ci-joint votre ") + title.toLower() +
            QStringLiteral(" Tavik Event."),
        QString(),
        QStringLiteral("Référence : ") + facts.reference,
        QStringLiteral("Événement : ") + isolated(facts.nomEvenement),
        QStringLiteral("Date : ") + reservation_pdf_generator::_fmtDateShort(facts.dateDebut),
        QStringLiteral("Montant total : ") + money.format(facts.montantTotal),
        QStringLiteral("Solde restant : ") + money.format(left.due),
    };
    // Paid beyond the total: said as the documents sent with it say it.
    if (left.over > 0)
        lines << reservation_record::kTropPercu + QStringLiteral(" : ") + money.format(left.over);
    // Added after the optional overpayment line, so that the closing sentence stays last in both
    // cases.
    lines << QString() << QStringLiteral("Pour toute question, n'hésitez pas à nous contacter.");
    return lines.join(QLatin1Char('\n'));
}

// The link carries the text only, with no phone number and no file: the document that the message
// calls "ci-joint" has to be sent separately.
bool sendWhatsApp(const QJsonObject& resa, const QString& title) {
    return platform::urlLauncher().openBuiltUrl(whatsAppUrl(whatsAppMessage(resa, title)));
}

} // namespace reservation_export
