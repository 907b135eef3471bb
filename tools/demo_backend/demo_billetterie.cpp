/*
 * Builds three ticketing events from a small table and hands each one, complete, to the fake
 * ticketing service. An event's totals come from the sold counts of its ticket types, while the
 * tickets it lists may be only a sample of those sold. Dates are counted from today, so two events
 * stay ahead and one stays past whenever the seeding runs.
 */
#include "demo_billetterie.h"

#include "support/fake_billetterie.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace {

QJsonObject type(const char* nom, double prix, int quota, int vendus) {
    return {{QStringLiteral("nom"), QString::fromUtf8(nom)},
            {QStringLiteral("prix"), prix},
            {QStringLiteral("quota"), quota},
            {QStringLiteral("vendus"), vendus}};
}

} // namespace

void seedBilletterie(FakeBilletterie& billetterie) {
    const QStringList buyers{QStringLiteral("Awa Koné"),      QStringLiteral("Moussa Traoré"),
                             QStringLiteral("Fatou Diallo"),  QStringLiteral("Yao Kouassi"),
                             QStringLiteral("Aminata Bamba"), QStringLiteral("Jean-Marc Aka")};
    struct Seed {
        const char* titre;
        const char* lieu;
        int days;
        bool actif;
        QJsonArray types;
    };
    const Seed seeds[] = {
        {"Concert Zouglou Live",
         "Salle Akwaba",
         12,
         true,
         {type("VIP", 25000, 50, 18), type("Standard", 10000, 300, 112), type("Early Bird", 7000, 100, 100)}},
        {"Soirée Afrobeats", "Rooftop Plateau", 26, true, {type("Entrée", 5000, 0, 64)}},
        {"Gala de fin d'année",
         "",
         -20,
         false,
         {type("Table de 10", 250000, 12, 12), type("Individuel", 30000, 80, 51)}},
    };
    int n = 0;
    for (const Seed& s : seeds) {
        ++n;
        QJsonArray tickets;
        double revenu = 0;
        int vendus = 0;
        for (const QJsonValue& v : s.types) {
            const QJsonObject t = v.toObject();
            const int count = t.value(QLatin1String("vendus")).toInt();
            // Totals use the full sold count, before the cap below: the first event gets 18 + 112
            // + 100 = 230 sold and 450,000 + 1,120,000 + 700,000 = 2,270,000 in revenue.
            vendus += count;
            revenu += count * t.value(QLatin1String("prix")).toDouble();
            // At most 25 tickets per type, so the first event lists 18 + 25 + 25 = 68. The code
            // takes the array's size before the append and runs on across types, from BLT-1-1000
            // to BLT-1-1067, without repeating. A past event has all its tickets scanned;
            // otherwise every third one is, starting with the first of each type.
            for (int i = 0; i < std::min(count, 25); ++i)
                tickets.append(QJsonObject{
                    {QStringLiteral("acheteurNom"), buyers[(i + n) % buyers.size()]},
                    {QStringLiteral("codeQr"), QStringLiteral("BLT-%1-%2").arg(n).arg(1000 + tickets.size())},
                    {QStringLiteral("statut"),
                     s.days < 0 || i % 3 == 0 ? QStringLiteral("SCANNE") : QStringLiteral("VALIDE")},
                    {QStringLiteral("prix"), t.value(QLatin1String("prix"))}});
        }
        QJsonObject event{
            {QStringLiteral("titre"), QString::fromUtf8(s.titre)},
            {QStringLiteral("token"), QStringLiteral("demo%1").arg(n)},
            {QStringLiteral("actif"), s.actif},
            {QStringLiteral("dateEvent"),
             QDateTime(QDate::currentDate().addDays(s.days), QTime(0, 0)).toString(Qt::ISODate)},
            {QStringLiteral("vendus"), vendus},
            {QStringLiteral("revenu"), revenu},
            {QStringLiteral("types"), s.types},
            {QStringLiteral("tickets"), tickets}};
        // Looks at the first character, so lieu must point to a string, if only an empty one; an
        // empty place leaves the key out.
        if (*s.lieu)
            event.insert(QStringLiteral("lieu"), QString::fromUtf8(s.lieu));
        billetterie.add(event);
    }
}
