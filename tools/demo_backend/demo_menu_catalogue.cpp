/*
 * Holds the one list of demo products, used both to fill the menu and to price the generated
 * orders, and serves a drawn photo for each image name. A product's image address is a base joined
 * to a file name, and the route looks that same name up in a map of pictures. Names in the list
 * and keys in the map must therefore match, and the base must end with the route's path.
 */
#include "demo_menu_catalogue.h"

#include "support/fake_backend.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>

namespace {

// A plate seen from above on a coloured table, served as a JPEG.
QByteArray platePhoto(QRgb table, QRgb food) {
    // The shapes are painted back to front: table, plate, food, then a smaller lighter portion.
    // Each covers what lies beneath, so their order can't change.
    QImage image(480, 360, QImage::Format_RGB32);
    image.fill(QColor(table));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF5, 0xF1, 0xEA));
    p.drawEllipse(QPointF(240, 180), 150, 150);
    p.setBrush(QColor(food));
    p.drawEllipse(QPointF(225, 170), 90, 70);
    // A factor of 130 makes the colour 30% brighter, so one food colour yields two tones.
    p.setBrush(QColor(food).lighter(130));
    p.drawEllipse(QPointF(290, 220), 40, 30);
    // Painting must be over before the image is encoded.
    p.end();
    QByteArray bytes;
    // Writes into `bytes` directly, without a copy at the end.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// The price is a supplement on top of the dish's own price, 0 when the choice is included: a Garba
// at 1500 in the large size comes to 2500.
QJsonObject choice(const QString& nom, int prix) {
    return {{"nom", nom}, {"prix", prix}};
}

// `required` sets the minimum to 1. The maximum is the number of choices for "multi" and 1 for any
// other type, so the supplements allow 0 to 3 and the size exactly 1.
QJsonObject group(const QString& nom, const QString& type, bool required, const QJsonArray& choix) {
    return {{"nom", nom},
            {"type", type},
            {"min", required ? 1 : 0},
            {"max", type == "multi" ? choix.size() : 1},
            {"choix", choix}};
}

} // namespace

QJsonArray demoMenuProducts(const QString& base) {
    // With an empty base the bare file names come out, which suits callers that need only names
    // and prices. The base is joined as it is, with no slash added.
    const auto images = [&base](const QStringList& names) {
        QJsonArray list;
        for (const QString& name : names)
            list.append(base + name);
        return list;
    };

    // Required, yet its first choice costs nothing, so a dish's listed price is one a customer can
    // really pay; the generated orders count on that.
    const QJsonObject taille = group("Taille", "single", true,
                                     {choice("Petite", 0), choice("Moyenne", 500), choice("Grande", 1000)});
    const QJsonObject supplements = group(
        "Suppléments", "multi", false, {choice("Frites", 500), choice("Œuf", 200), choice("Fromage", 300)});
    // The order generator looks for "Piment à part" by this exact name. Renaming it here alone
    // would raise no error: orders would just lose their option text.
    const QJsonObject piment =
        group("Piment", "single", false, {choice("Sans", 0), choice("Piment à part", 0)});
    // The order of products counts, because generated orders pick dishes by their position within
    // a space. Some products leave out fields such as availability, type, options or images, so
    // readers must supply defaults. The list also holds an unavailable dish, a rental with a stock
    // of 120 and one whose stock is null, and each space needs at least one product on sale and
    // available for the orders to be built.
    return QJsonArray{
        QJsonObject{{"id", "p1"},
                    {"espaceId", "esp-1"},
                    {"nom", "Garba"},
                    {"description", "Attiéké et thon frit, oignons et piment frais."},
                    {"categorie", "plat"},
                    {"prix", 1500},
                    {"images", images({"garba.jpg"})},
                    {"disponible", true},
                    {"options", QJsonArray{taille, piment}},
                    {"typeArticle", "VENTE"},
                    {"caution", 0},
                    {"stock", QJsonValue::Null},
                    {"ordre", 0}},
        QJsonObject{{"id", "p2"},
                    {"espaceId", "esp-1"},
                    {"nom", "Alloco poisson"},
                    {"categorie", "plat"},
                    {"prix", 2500},
                    {"images", images({"alloco.jpg"})},
                    {"disponible", true},
                    {"options", QJsonArray{supplements}},
                    {"typeArticle", "VENTE"}},
        QJsonObject{{"id", "p4"},
                    {"espaceId", "esp-1"},
                    {"nom", "Poulet braisé"},
                    {"description", "Demi-poulet mariné, braisé au feu de bois."},
                    {"categorie", "grillade"},
                    {"prix", 4500},
                    {"images", images({"poulet.jpg", "poulet-2.jpg"})},
                    {"disponible", true},
                    {"options",
                     QJsonArray{group("Accompagnement", "single", true,
                                      {choice("Attiéké", 0), choice("Alloco", 500), choice("Frites", 500)}),
                                supplements}},
                    {"typeArticle", "VENTE"}},
        QJsonObject{{"id", "p5"},
                    {"espaceId", "esp-1"},
                    {"nom", "Salade avocat"},
                    {"categorie", "entree"},
                    {"prix", 1500},
                    {"disponible", false}},
        QJsonObject{{"id", "p6"},
                    {"espaceId", "esp-1"},
                    {"nom", "Riz gras"},
                    {"categorie", "accompagnement"},
                    {"prix", 1000}},
        QJsonObject{{"id", "p7"},
                    {"espaceId", "esp-1"},
                    {"nom", "Jus de gingembre"},
                    {"categorie", "boisson"},
                    {"prix", 800},
                    {"options", QJsonArray{group("Taille", "single", true,
                                                 {choice("33 cl", 0), choice("50 cl", 400)})}}},
        QJsonObject{
            {"id", "p8"}, {"espaceId", "esp-1"}, {"nom", "Dégué"}, {"categorie", "dessert"}, {"prix", 700}},
        QJsonObject{{"id", "p9"},
                    {"espaceId", "esp-1"},
                    {"nom", "Chaise Napoléon"},
                    {"description", "Chaise de réception dorée, livrée et reprise."},
                    {"categorie", "autre"},
                    {"prix", 1500},
                    {"typeArticle", "LOCATION"},
                    {"caution", 5000},
                    {"stock", 120}},
        QJsonObject{{"id", "p10"},
                    {"espaceId", "esp-1"},
                    {"nom", "Sono complète"},
                    {"categorie", "autre"},
                    {"prix", 75000},
                    {"typeArticle", "LOCATION"},
                    {"caution", 150000},
                    {"stock", QJsonValue::Null}},
        QJsonObject{{"id", "p3"},
                    {"espaceId", "esp-2"},
                    {"nom", "Bissap"},
                    {"categorie", "boisson"},
                    {"prix", 1000},
                    {"images", images({"bissap.jpg"})}},
        QJsonObject{{"id", "p11"},
                    {"espaceId", "esp-2"},
                    {"nom", "Brochettes de bœuf"},
                    {"categorie", "grillade"},
                    {"prix", 3000},
                    {"options", QJsonArray{piment}}},
    };
}

void seedMenuCatalogue(FakeBackend& backend) {
    // Drawn once at seeding, not at each request. The keys cover the five image names used in the
    // product list; a new image there needs an entry here.
    const QMap<QString, QByteArray> photos{
        {"garba.jpg", platePhoto(0xff8b5a2b, 0xfff2c14e)},
        {"alloco.jpg", platePhoto(0xff5a3a1e, 0xffe07a1f)},
        {"poulet.jpg", platePhoto(0xff3d2b1f, 0xffb5651d)},
        {"poulet-2.jpg", platePhoto(0xff6b4226, 0xffa0522d)},
        {"bissap.jpg", platePhoto(0xff1c3f66, 0xff8b0038)},
    };
    // The map is captured by value because it is local to this function, while the handler runs
    // long after it has returned. Qt's implicit sharing keeps that copy cheap.
    backend.routeAbsolute("GET", "/demo/menu/:name", [photos](const FakeRequest& request) {
        const QString name = request.params.value("name");
        // Checked first because value() on an unknown name would return empty bytes, which would
        // go out as a 200 with an empty picture.
        if (!photos.contains(name))
            return FakeResponse::error(404, "Image introuvable");
        return FakeResponse::raw(200, photos.value(name), "image/jpeg");
    });
    // Replaces the whole collection, with addresses that lead back to the route above. The menu's
    // seeding stores the same list with the same base, so the products don't depend on which of
    // the two runs last.
    backend.setCollection("/event/menu/produits",
                          demoMenuProducts(backend.origin().toString() + "/demo/menu/"));
}
