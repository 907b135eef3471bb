#pragma once

#include "ui/theme/app_colors.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The order as the backend sends it: a JSON map read key by key with a default
// at the point of use. Its statuses, retrieval modes and the delivery and
// rental steps, with their French labels and colours.
namespace commande {

namespace icon {
inline constexpr char32_t deliveryDining = 0xea72;
inline constexpr char32_t shoppingBag = 0xf1cc;
inline constexpr char32_t tableRestaurant = 0xeac6;
} // namespace icon

// A text value of the map; `fallback` when absent or not a text.
QString text(const QJsonObject& map, const QString& key, const QString& fallback = {});
// A text value when present and not empty.
bool hasText(const QJsonObject& map, const QString& key);
// A number of the map; `fallback` when absent or not a number.
double number(const QJsonObject& map, const QString& key, double fallback = 0);

QString id(const QJsonObject& order);
// `statut`, "EN_ATTENTE" when absent (the order card and the kitchen card).
QString statut(const QJsonObject& order);
// The label of a status, the value itself when not one of the five.
QString statutLabel(const QString& statut);
QColor statutColor(const QString& statut, const AppColorsData& colors);
// The status menu's targets, in order.
const QStringList& statutChoices();

// Only the boolean true counts.
bool isPaid(const QJsonObject& order);
bool isRental(const QJsonObject& order);
// `modeRetrait`, "SUR_PLACE" when absent.
QString modeRetrait(const QJsonObject& order);
bool isDelivery(const QJsonObject& order);
// The table's `numero` as written, or none when the order has no table.
std::optional<QString> tableNumero(const QJsonObject& order);

struct ModeChip {
    QString label;
    char32_t icon;
    QColor color;
};
ModeChip modeChip(const QJsonObject& order, const AppColorsData& colors);

QList<QJsonObject> lignes(const QJsonObject& order);
// The quantity as written, "1" when absent.
QString quantiteText(const QJsonObject& line);
// `prixUnitaire` × `quantite` (0 without a price, one unit without a quantity).
double lineAmount(const QJsonObject& line);

// Delivery progress: "EN_ATTENTE" when absent; position -1 outside the four steps.
QString statutLivraison(const QJsonObject& order);
const QStringList& livraisonSteps();
QString livraisonLabel(const QString& statut);

// Rental progress: "RESERVE" when absent; no next step after the last or outside the four.
QString statutLocation(const QJsonObject& order);
const QStringList& locationSteps();
QString locationLabel(const QString& statut);
std::optional<QString> nextLocation(const QString& statut);

// A failure as the menu screens show it: a backend refusal in its text form
// "ApiException(<status>): <message>".
QString failureText(std::exception_ptr error);
// "<word> : " and failureText(), as failureLine() words it: a write whose
// outcome is unknown is said so, never with the word of a failure.
QString failureLine(const QString& word, std::exception_ptr error);

// Sends one delivery or rental step of `order` (the card's own map): writes
// the answer's `key` into it and runs `changed`, even when the block that asked
// is gone by then. Gives the failure's line after "Échec" (failureLine), or none.
QCoro::Task<std::optional<QString>> sendStep(std::shared_ptr<QJsonObject> order, QString key,
                                             std::function<QCoro::Task<QJsonObject>()> send,
                                             std::function<void()> changed);

} // namespace commande
