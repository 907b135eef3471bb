/*
 * Registers documents and shows what was registered. The POST route numbers a document, stores its
 * body in the "/documents" collection and returns the address of its page; the page route finds
 * the code in that same collection and builds the HTML from the stored fields. Both handlers
 * capture this, for the backend and the counter. The HTML helpers insert their arguments as they
 * are, so texts from a request must be escaped before they reach them.
 */
#include "support/fake_documents.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

namespace {

// A missing field or a value that is not text comes out empty.
QString escaped(const QJsonValue& value) {
    return value.toString().toHtmlEscaped();
}

// The public page a document's QR code leads to: what was registered, or a refusal.
FakeResponse page(int status, const QString& title, const QString& body) {
    // The title fills both %1 places. Giving both values to a single arg call matters: with
    // chained calls, a "%2" inside the title would be taken for a place to fill.
    const QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\">"
                                        "<title>%1</title></head>\n<body>\n<h1>%1</h1>\n%2</body></html>\n")
                             .arg(title, body);
    return FakeResponse::raw(status, html.toUtf8(), "text/html; charset=utf-8");
}

QString line(const QString& label, const QString& value) {
    return QStringLiteral("<p>%1 : <strong>%2</strong></p>\n").arg(label, value);
}

FakeResponse verification(const QJsonObject& document) {
    // Any type other than "RECEIPT" is shown as a discharge.
    const bool receipt = document.value(QLatin1String("type")).toString() == QLatin1String("RECEIPT");
    QString body =
        line(QStringLiteral("Document"), receipt ? QStringLiteral("Reçu") : QStringLiteral("Décharge")) +
        line(QStringLiteral("Code"), escaped(document.value(QLatin1String("code")))) +
        line(QStringLiteral("Émis par"), escaped(document.value(QLatin1String("orgName")))) +
        line(QStringLiteral("Au nom de"), escaped(document.value(QLatin1String("guestName"))));
    // A missing or malformed date leaves its line out. The day is shown in the stored time's own
    // zone: 2024-03-05T23:30:00Z gives 05/03/2024 whatever the local zone.
    const QDateTime date =
        QDateTime::fromString(document.value(QLatin1String("docDate")).toString(), Qt::ISODateWithMs);
    if (date.isValid())
        body += line(QStringLiteral("Date"), date.toString(QStringLiteral("dd/MM/yyyy")));
    // An amount held as text gets no line. A number is rounded to a whole one and grouped the
    // French way, so 150000.4 shows as 150 000 FCFA.
    const QJsonValue amount = document.value(QLatin1String("amount"));
    if (amount.isDouble())
        body +=
            line(QStringLiteral("Montant"),
                 QLocale(QLocale::French).toString(qRound64(amount.toDouble())) + QStringLiteral(" FCFA"));
    // Without "details" this reads an empty object, so the value is undefined and the line is left
    // out.
    const QJsonValue objet =
        document.value(QLatin1String("details")).toObject().value(QLatin1String("objet"));
    if (objet.isString())
        body += line(QStringLiteral("Objet"), escaped(objet));
    return page(200, QStringLiteral("Document authentique"), body);
}

} // namespace

FakeDocuments::FakeDocuments(FakeBackend& backend) : m_backend(backend) {
    m_backend.route("POST", QStringLiteral("/documents"), [this](const FakeRequest& request) {
        QJsonObject body = request.jsonObject();
        if (!body.value(QStringLiteral("type")).isString() ||
            !body.value(QStringLiteral("guestName")).isString())
            return FakeResponse::error(400, QStringLiteral("type et guestName sont requis"));
        // The number is padded to five digits: 1 gives DOC-00001 and 42 gives DOC-00042. It is
        // taken after the check above, so a refused request uses none.
        const QString code = QStringLiteral("DOC-%1").arg(m_next++, 5, 10, QLatin1Char('0'));
        // Replaces any "code" sent in the body, so the stored code is the one returned.
        body.insert(QStringLiteral("code"), code);
        m_backend.add(QStringLiteral("/documents"), body);
        const QString url =
            body.value(QStringLiteral("baseUrl")).toString() + QStringLiteral("/verification/") + code;
        return FakeResponse::json(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("url"), url}},
                                  201);
    });

    m_backend.routeAbsolute("GET", QStringLiteral("/verification/:code"), [this](const FakeRequest& request) {
        const QString code = request.params.value(QStringLiteral("code"));
        for (const QJsonValue& document : m_backend.collection(QStringLiteral("/documents")))
            if (document.toObject().value(QLatin1String("code")).toString() == code)
                return verification(document.toObject());
        // The code comes from the requested address, so it is escaped before it goes into the
        // page.
        return page(404, QStringLiteral("Document inconnu"),
                    QStringLiteral("<p>Aucun document n'est enregistré sous le code <strong>%1</strong> : "
                                   "ce document n'a pas été émis par Tavik.</p>\n")
                        .arg(code.toHtmlEscaped()));
    });
}
