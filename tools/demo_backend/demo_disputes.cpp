/*
 * Turns a table of seeds into complete dispute objects and adds them one by one to the fake
 * disputes store. The picture is drawn in memory and registered first, because the URL it gets
 * back goes into the guest's message of each dispute. Dates are offsets from the present moment,
 * so deadlines stay ahead or overdue whenever the demo starts. Ids, numbers and booking references
 * all derive from a dispute's position in the table.
 */
#include "demo_disputes.h"

#include "support/fake_disputes.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

namespace {

// Offsets add up, and a negative day count goes back: at(-1, 3) is 21 hours ago, at(2, 3) is two
// days and three hours ahead. The result is local time, written without a zone offset.
QString at(int days, int hours = 0) {
    return QDateTime::currentDateTime().addDays(days).addSecs(hours * 3600).toString(Qt::ISODate);
}

// "mine" is derived from the author code, so only messages by "host" count as the host's own. Text
// passes through fromUtf8 because the literals hold accented letters.
QJsonObject message(const char* author, const char* name, int days, const char* body, QJsonArray files = {}) {
    const QString who = QString::fromUtf8(author);
    return QJsonObject{
        {QStringLiteral("mine"), who == QLatin1String("host")},  {QStringLiteral("author"), who},
        {QStringLiteral("authorName"), QString::fromUtf8(name)}, {QStringLiteral("createdAt"), at(days)},
        {QStringLiteral("body"), QString::fromUtf8(body)},       {QStringLiteral("files"), files}};
}

QJsonObject file(const QString& url) {
    return QJsonObject{{QStringLiteral("url"), url}};
}

// A small picture of a stained table, served by the fake backend itself.
QByteArray photo() {
    // RGB32 has no alpha channel, which suits JPEG; the whole image is filled first because a new
    // QImage holds uninitialised pixels.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(0xE8, 0xE2, 0xD6));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x8B, 0x5A, 0x2B));
    p.setPen(Qt::NoPen);
    p.drawRect(40, 180, 320, 24);
    // Alpha 160 of 255 lets the table's brown show through where a stain overlaps it.
    p.setBrush(QColor(0x6B, 0x3A, 0x1B, 160));
    p.drawEllipse(QPointF(150, 120), 60, 35);
    p.drawEllipse(QPointF(260, 90), 30, 20);
    // Ends painting before the image is read for encoding.
    p.end();
    QByteArray bytes;
    // The buffer writes straight into `bytes`, so the array must outlive it; declaring it first
    // ensures that.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// One row of the table below. The strings are UTF-8 literals, never owned or freed here, and
// `refund` is read only when `resolution` is set.
struct Seed {
    const char* status;
    const char* label;
    const char* category;
    const char* title;
    const char* description;
    const char* outcome;
    double claimed; // 0: none
    bool replyExpected;
    bool overdue;
    const char* resolution; // null: none
    double refund;
};

} // namespace

void seedDisputes(FakeDisputes& disputes) {
    // Registered once: all the disputes share this URL instead of storing a copy of the picture
    // each.
    const QString picture = disputes.addFile("image/jpeg", photo());
    // The order matters: the loop numbers the rows from 1 and gives a host message to those after
    // the second, so the two rows awaiting the host must stay first.
    const Seed seeds[] = {
        {"awaiting_host", "En attente de votre réponse", "Propreté", "Salle non nettoyée à l'arrivée",
         "À notre arrivée, la salle n'avait pas été nettoyée après l'événement de la veille : verres, "
         "nappes tachées et sol collant.",
         "Remboursement partiel", 75000, true, false, nullptr, 0},
        {"awaiting_host", "En attente de votre réponse", "Équipement", "Climatisation en panne",
         "La climatisation ne fonctionnait pas pendant toute la cérémonie.", "Remboursement partiel", 120000,
         true, true, nullptr, 0},
        {"in_review", "En examen par Tavik", "Annulation", "Annulation tardive de l'hôte",
         "L'hôte a annulé trois jours avant la date.", "Remboursement total", 350000, false, false, nullptr,
         0},
        {"resolved", "Résolu", "Capacité", "Salle trop petite pour 200 invités",
         "L'annonce indiquait 250 places assises.", "Remboursement partiel", 100000, false, false,
         "Remboursement partiel accordé", 50000},
        {"rejected", "Rejeté", "Bruit", "Voisinage bruyant", "Des travaux à côté pendant la soirée.",
         "Geste commercial", 0, false, false, "Demande rejetée", 0},
        {"withdrawn", "Retiré par le client", "Accès", "Parking fermé", "Le parking était fermé à 22 h.",
         "Explication", 0, false, false, nullptr, 0},
    };
    // Incremented before use, so the first row becomes lit-1, LIT-2026-101 and TVK-4401.
    int n = 0;
    for (const Seed& s : seeds) {
        ++n;
        // Whether a dispute is open comes from the store's own rule on statuses, so the table
        // doesn't repeat it and can't disagree with it.
        const bool closed = FakeDisputes::isClosed(QString::fromUtf8(s.status));
        QJsonArray messages{message(
            "guest", "Awa Koné", -6, s.description,
            QJsonArray{file(picture), file(QStringLiteral("https://example.com/facture-traiteur.pdf"))})};
        messages.append(
            message("staff", "Équipe Tavik", -5,
                    "Bonjour, nous avons bien reçu la réclamation. L'hôte a 72 h pour répondre."));
        // The first two disputes still await the host, so their threads end with the staff
        // message.
        if (n > 2)
            messages.append(message("host", "Vous", -4, "Bonjour, voici notre version des faits."));
        // The deadline is set on every dispute, even where no reply is expected: 21 hours ago if
        // overdue, otherwise two days and three hours ahead. Odd-numbered bookings end on the day
        // they start, even-numbered ones a day later, which gives both one-day and overnight
        // cases.
        QJsonObject d{{QStringLiteral("id"), QStringLiteral("lit-%1").arg(n)},
                      {QStringLiteral("number"), QStringLiteral("LIT-2026-%1").arg(100 + n)},
                      {QStringLiteral("status"), QString::fromUtf8(s.status)},
                      {QStringLiteral("statusLabel"), QString::fromUtf8(s.label)},
                      {QStringLiteral("categoryLabel"), QString::fromUtf8(s.category)},
                      {QStringLiteral("title"), QString::fromUtf8(s.title)},
                      {QStringLiteral("description"), QString::fromUtf8(s.description)},
                      {QStringLiteral("desiredOutcomeLabel"), QString::fromUtf8(s.outcome)},
                      {QStringLiteral("replyExpected"), s.replyExpected},
                      {QStringLiteral("overdue"), s.overdue},
                      {QStringLiteral("respondBy"), at(s.overdue ? -1 : 2, 3)},
                      {QStringLiteral("open"), !closed},
                      {QStringLiteral("booking"),
                       QJsonObject{{QStringLiteral("title"), QStringLiteral("Salle Akwaba")},
                                   {QStringLiteral("ref"), QStringLiteral("TVK-%1").arg(4400 + n)},
                                   {QStringLiteral("guestName"), QStringLiteral("Awa Koné")},
                                   {QStringLiteral("start"), at(-8)},
                                   {QStringLiteral("end"), n % 2 ? at(-8) : at(-7)},
                                   {QStringLiteral("guests"), 150}}},
                      {QStringLiteral("messages"), messages}};
        // With nothing claimed the key is left out altogether, not sent as 0.
        if (s.claimed > 0)
            d.insert(QStringLiteral("amountClaimed"), s.claimed);
        // The refund sits inside this test because it belongs to a decision: the resolved dispute
        // gets label, note and 50000, the rejected one label and note only, and the others none of
        // the three.
        if (s.resolution) {
            d.insert(QStringLiteral("resolutionLabel"), QString::fromUtf8(s.resolution));
            d.insert(QStringLiteral("resolutionNote"),
                     QStringLiteral("Décision prise après examen des photos et des échanges."));
            if (s.refund > 0)
                d.insert(QStringLiteral("refundAmount"), s.refund);
        }
        disputes.add(d);
    }
}
