/*
 * Reads an order straight from its JSON map, one key at a time, and turns its codes into labels,
 * colours and amounts for the screens. The readers check the JSON type first, so a missing or
 * mistyped field gives a default and not an error. Delivery and rental progress share one type,
 * whose lists fix both the order of the steps and their labels. sendStep() is the one function
 * here that changes an order: it waits for the server's answer, copies one key of it into the
 * shared map, then notifies the caller.
 */
#include "features/commande_table/commande.h"

#include "core/errors.h"
#include "core/json/json_text.h"
#include "features/commande_table/tables/table_record.h"
#include "ui/kit/code_text.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace commande {

namespace {

// A progress the order keeps under `key`: its steps and their labels; an
// absent one reads as the first step.
struct Steps {
    QString key;
    // Parallel to `labels`: same length, same order, since label() uses a position found here to
    // read there. It must hold at least one entry, because of() calls first() even when the order
    // has the key.
    QStringList names;
    QStringList labels;

    QString of(const QJsonObject& order) const { return text(order, key, names.first()); }
    // The label standing at the status's place among the steps; the status itself elsewhere.
    QString label(const QString& statut) const {
        // "EN_ROUTE" in the delivery steps is found at 2 and gives "En route"; an unknown code
        // gives -1 and comes back unchanged.
        const qsizetype at = names.indexOf(statut);
        return at < 0 ? statut : labels.at(at);
    }
};

const Steps kLivraison{u"statutLivraison"_s,
                       {u"EN_ATTENTE"_s, u"EN_PREPARATION"_s, u"EN_ROUTE"_s, u"LIVREE"_s},
                       {u"Reçue"_s, u"Préparation"_s, u"En route"_s, u"Livrée"_s}};
// nextLocation() walks this order, so moving an entry changes which step follows which.
const Steps kLocation{u"statutLocation"_s,
                      {u"RESERVE"_s, u"LIVRE"_s, u"RECUPERE"_s, u"CAUTION_RENDUE"_s},
                      {u"Réservé"_s, u"Livré"_s, u"Récupéré"_s, u"Caution rendue"_s}};

const CodeTable<QString> kStatutLabels{{"EN_ATTENTE"_L1, u"En attente"_s},
                                       {"EN_PREPARATION"_L1, u"En préparation"_s},
                                       {"SERVIE"_L1, u"Servie"_s},
                                       {"PAYEE"_L1, u"Payé"_s},
                                       {"ANNULEE"_L1, u"Annulée"_s}};

} // namespace

QString text(const QJsonObject& map, const QString& key, const QString& fallback) {
    // A JSON null or a number counts as no text and gives the fallback. An empty string is a text
    // and is returned as it is, without the fallback.
    const QJsonValue value = map.value(key);
    return value.isString() ? value.toString() : fallback;
}

bool hasText(const QJsonObject& map, const QString& key) {
    return !text(map, key).isEmpty();
}

double number(const QJsonObject& map, const QString& key, double fallback) {
    // A number sent as a string, such as "12", is not converted: it gives the fallback.
    const QJsonValue value = map.value(key);
    return value.isDouble() ? value.toDouble() : fallback;
}

QString id(const QJsonObject& order) {
    // Not read through text(), which would turn an id sent as a number into an empty string.
    return json_text::plain(order.value("id"_L1));
}

QString statut(const QJsonObject& order) {
    return text(order, u"statut"_s, u"EN_ATTENTE"_s);
}

QString statutLabel(const QString& statut) {
    return kStatutLabels.shownFor(statut, statut);
}

QColor statutColor(const QString& statut, const AppColorsData& colors) {
    if (statut == "EN_ATTENTE"_L1)
        return colors.warning;
    if (statut == "EN_PREPARATION"_L1)
        return colors.info;
    if (statut == "SERVIE"_L1)
        return colors.gold;
    if (statut == "PAYEE"_L1)
        return colors.success;
    // Reached by "ANNULEE" and by any code not tested above.
    return colors.textMuted;
}

const QStringList& statutChoices() {
    // "PAYEE" has a label and a colour but is no choice here: payment goes through its own
    // request, MenuApi::payerCommande(). The list is built once, so the returned reference stays
    // valid between calls.
    static const QStringList choices{u"EN_ATTENTE"_s, u"EN_PREPARATION"_s, u"SERVIE"_s, u"ANNULEE"_s};
    return choices;
}

bool isPaid(const QJsonObject& order) {
    const QJsonValue value = order.value("payee"_L1);
    return value.isBool() && value.toBool();
}

bool isRental(const QJsonObject& order) {
    const QJsonValue value = order.value("estLocation"_L1);
    return value.isBool() && value.toBool();
}

QString modeRetrait(const QJsonObject& order) {
    return text(order, u"modeRetrait"_s, u"SUR_PLACE"_s);
}

bool isDelivery(const QJsonObject& order) {
    return modeRetrait(order) == "LIVRAISON"_L1;
}

std::optional<QString> tableNumero(const QJsonObject& order) {
    const QJsonValue table = order.value("table"_L1);
    if (!table.isObject())
        return std::nullopt;
    // A table object without a number still gives a value here, so callers can tell it from an
    // order that has no table.
    return json_text::plain(table.toObject().value("numero"_L1));
}

ModeChip modeChip(const QJsonObject& order, const AppColorsData& colors) {
    const QString mode = modeRetrait(order);
    if (mode == "LIVRAISON"_L1)
        return {u"Livraison"_s, icon::deliveryDining, colors.info};
    if (mode == "A_EMPORTER"_L1)
        return {u"À emporter"_s, icon::shoppingBag, colors.warning};
    // Any other mode, even an unknown one, is shown as eaten on the spot. The table is looked at
    // only now, so a delivery order that also has a table still reads "Livraison".
    const std::optional<QString> table = tableNumero(order);
    return {table ? table_record::label(*table) : u"Sur place"_s, icon::tableRestaurant, colors.gold};
}

QList<QJsonObject> lignes(const QJsonObject& order) {
    QList<QJsonObject> lines;
    // A missing or mistyped list reads as an empty array. Entries that are not objects are
    // skipped, so a position in the result may differ from the position in the JSON.
    for (const QJsonValue& line : order.value("lignes"_L1).toArray())
        if (line.isObject())
            lines.append(line.toObject());
    return lines;
}

QString quantiteText(const QJsonObject& line) {
    const QJsonValue value = line.value("quantite"_L1);
    // Both tests are needed: an absent key reads as undefined, while a null sent by the server
    // reads as null.
    return value.isUndefined() || value.isNull() ? u"1"_s : json_text::plain(value);
}

double lineAmount(const QJsonObject& line) {
    // A price of 1500 with a quantity of 3 gives 4500, and 1500 when the quantity is absent; an
    // explicit 0 is kept and gives 0.
    return number(line, u"prixUnitaire"_s) * number(line, u"quantite"_s, 1);
}

QString statutLivraison(const QJsonObject& order) {
    return kLivraison.of(order);
}

const QStringList& livraisonSteps() {
    return kLivraison.names;
}

QString livraisonLabel(const QString& statut) {
    return kLivraison.label(statut);
}

QString statutLocation(const QJsonObject& order) {
    return kLocation.of(order);
}

const QStringList& locationSteps() {
    return kLocation.names;
}

QString locationLabel(const QString& statut) {
    return kLocation.label(statut);
}

std::optional<QString> nextLocation(const QString& statut) {
    const qsizetype at = locationSteps().indexOf(statut);
    // "RESERVE" is at 0 and gives "LIVRE"; "CAUTION_RENDUE" is at 3, and 3 + 1 reaches the size of
    // 4, so nothing follows it.
    if (at < 0 || at + 1 >= locationSteps().size())
        return std::nullopt;
    return locationSteps().at(at + 1);
}

QString failureText(std::exception_ptr error) {
    return userMessage(std::move(error), kRefusalTextForm);
}

QString failureLine(const QString& word, std::exception_ptr error) {
    // The leading :: names the global helper and not this function of the same name.
    return ::failureLine(word, std::move(error), kRefusalTextForm);
}

// The parameters are taken by value because a coroutine keeps them in its own frame while
// suspended: references could dangle once the caller returns. The shared pointer keeps the map
// alive for the write that follows the wait.
QCoro::Task<std::optional<QString>> sendStep(std::shared_ptr<QJsonObject> order, QString key,
                                             std::function<QCoro::Task<QJsonObject>()> send,
                                             std::function<void()> changed) {
    try {
        const QJsonObject answer = co_await send();
        // Nothing is written before the answer is in, so a failed send leaves the order as it was.
        // If the answer lacks the key, inserting the undefined value removes it from the order,
        // which then reads as the first step.
        order->insert(key, answer.value(key));
        if (changed)
            changed();
    } catch (...) {
        // An exception thrown by `changed` ends here too, when the map already holds the new
        // value.
        co_return commande::failureLine(u"Échec"_s, std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace commande
