/*
 * Completes the spaces already in the backend's collection, matching them by id, then appends one
 * more and writes the whole list back. The spaces must have been seeded before, since an id that
 * isn't found is simply not enriched. Pictures are generated and embedded as data URLs, so they
 * need no route to serve them. Last, a blocked period is added to the first space, dated from
 * today.
 */
#include "demo_espaces.h"

#include "support/fake_backend.h"
#include "support/fake_espaces.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// A small generated picture: a sky-to-ground gradient in two colours, as a data URL.
QString picture(QRgb top, QRgb bottom) {
    // Small on purpose: the encoded bytes travel inside the JSON of each space.
    QImage image(160, 110, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Runs from 0 on the top row to 1 on the bottom one; dividing by height - 1 (109) makes
        // the last row reach the bottom colour exactly.
        const double t = double(y) / (image.height() - 1);
        // Each channel is blended separately: a red of 201 at the top and 90 at the bottom gives
        // 201 at t = 0 and 90 at t = 1.
        const QRgb row =
            qRgb(int(qRed(top) * (1 - t) + qRed(bottom) * t), int(qGreen(top) * (1 - t) + qGreen(bottom) * t),
                 int(qBlue(top) * (1 - t) + qBlue(bottom) * t));
        // Integer division cuts the image into 20-pixel cells, and a cell is white when its column
        // plus row is a multiple of 5. Here the sums 0, 5 and 10 occur, so a white corner and two
        // diagonals break up the gradient.
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x / 20 + y / 20) % 5 == 0 ? qRgb(255, 255, 255) : row);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The first picture is the main one. Captions are paired by index, and value() gives an empty
// string when there are fewer captions than pictures. Ids restart at demo-ph-0 on each call, so
// they tell photos apart within one space only.
QJsonArray photos(const QList<std::pair<QRgb, QRgb>>& colours, const QStringList& captions) {
    QJsonArray list;
    for (qsizetype i = 0; i < colours.size(); ++i)
        list.append(QJsonObject{{"id", QStringLiteral("demo-ph-%1").arg(i)},
                                {"url", picture(colours[i].first, colours[i].second)},
                                {"estPrincipale", i == 0},
                                {"caption", captions.value(i)}});
    return list;
}

// The available quantity may be below the total, as with 280 chairs out of 300, to show equipment
// partly in use.
QJsonObject equipement(const QString& nom, const QString& categorie, int total, int disponible) {
    return {{"nom", nom},
            {"categorie", categorie},
            {"quantiteTotale", total},
            {"quantiteDisponible", disponible}};
}

// Takes a local wall-clock time and stores it in UTC: at UTC+1, midnight is written as 23:00 of
// the day before.
QString utc(const QDate& day, int hour, int minute = 0) {
    return QDateTime(day, QTime(hour, minute)).toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

void seedEspaces(FakeBackend& backend, FakeEspaces& espaces) {
    QJsonArray list = backend.collection(QStringLiteral("/event/espaces"));
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A copy: changes to it reach the list only through the assignment at the end of the loop.
        QJsonObject e = list[i].toObject();
        const QString id = e.value(QLatin1String("id")).toString();
        if (id == QLatin1String("esp-1")) {
            e.insert("description", "Grande salle climatisée pour mariages et galas, avec scène et parking.");
            e.insert("quartier", "Riviera 2");
            e.insert("superficie", 600);
            e.insert("photos",
                     photos({{0xffc98b52, 0xff5a3a1e}, {0xfff1d7a8, 0xff9c6b3a}}, {"Salle principale", ""}));
            e.insert("equipements", QJsonArray{equipement("Chaises Napoléon", "mobilier", 300, 280),
                                               equipement("Sonorisation 2 kW", "sonorisation", 1, 1),
                                               equipement("Projecteurs LED", "lumiere", 12, 10)});
            // Extends the rates the space already has instead of replacing them; a missing key
            // reads as an empty array.
            QJsonArray tarifs = e.value("tarifs").toArray();
            tarifs.append(QJsonObject{{"libelle", "Journée mariage"},
                                      {"type", "journee"},
                                      {"prixBase", 750000},
                                      {"dureesIncluses", 12},
                                      {"prixHeureSup", 50000},
                                      {"inclutSon", true},
                                      {"inclutLumiere", true},
                                      {"inclutNettoyage", true}});
            e.insert("tarifs", tarifs);
            // The reservation counts are fixed figures, not computed from the reservations
            // collection, so changing the seeded reservations means changing them here too.
            e.insert("_count", QJsonObject{{"reservations", 3}});
        } else if (id == QLatin1String("esp-2")) {
            e.insert("description",
                     "Rooftop avec vue sur la lagune Ébrié, idéal pour cocktails et afterworks.");
            e.insert("photos",
                     photos({{0xff4aa3df, 0xff1c3f66}, {0xffff9966, 0xff6a2c70}, {0xff88c999, 0xff2d5a3d}},
                            {"Vue sur la lagune", "Coucher de soleil", ""}));
            e.insert("equipements", QJsonArray{equipement("Mange-debout", "mobilier", 20, 20)});
            e.insert("_count", QJsonObject{{"reservations", 1}});
        } else {
            // Other spaces get a zero so that the key is present on each space.
            e.insert("_count", QJsonObject{{"reservations", 0}});
        }
        list[i] = e;
    }
    // The space kept off the marketplace, with no photo and a single 48-hour rate, so the empty
    // and offline displays have a case too.
    list.append(QJsonObject{
        {"id", "esp-4"},
        {"nom", "Villa Assinie"},
        {"canal", "tavik"},
        {"type", "villa"},
        {"commune", "Assinie"},
        {"adresse", "Route de la plage, km 4"},
        {"capaciteMax", 80},
        {"visibleSurTavik", false},
        {"photos", QJsonArray()},
        {"tarifs",
         QJsonArray{QJsonObject{
             {"libelle", "Week-end"}, {"type", "weekend"}, {"prixBase", 900000}, {"dureesIncluses", 48}}}},
        {"_count", QJsonObject{{"reservations", 0}}}});
    // The list read above is a copy, so nothing changes in the backend until this call.
    backend.setCollection(QStringLiteral("/event/espaces"), list);

    const QDate today = QDate::currentDate();
    // Blocks two whole local days, from 00:00 on the fifth day ahead to 23:59 on the sixth.
    espaces.blocages[QStringLiteral("esp-1")].append(QJsonObject{{"id", "demo-bl-1"},
                                                                 {"dateDebut", utc(today.addDays(5), 0)},
                                                                 {"dateFin", utc(today.addDays(6), 23, 59)},
                                                                 {"motif", "Maintenance"}});
}
