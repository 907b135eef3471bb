/*
 * Fetches the account and the number of spaces for the profile, and turns them and two other
 * answers into the texts it shows. The two providers ask the backend and throw when an answer has
 * the wrong shape. ProfileView then picks the displayed fields out of the user record, while the
 * profile_text functions map an AsyncValue to one line, with a wording of its own for loading,
 * failure and data.
 */
#include "features/profile/profile_providers.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/profile/account_api.h"

#include <QJsonArray>

const FutureProvider<QJsonObject> profileProvider{[](Ref) -> QCoro::Task<QJsonObject> {
                                                      AccountApi api(apiClient());
                                                      const QJsonObject me = co_await api.me();
                                                      // A "user" that is missing or not an object becomes
                                                      // an empty object here, not a failure;
                                                      // ProfileView::of() then gives empty texts and
                                                      // initials() gives "?".
                                                      co_return me.value(QLatin1String("user")).toObject();
                                                  },
                                                  {.autoDispose = true}};

const FutureProvider<int> espacesCountProvider{[](Ref) -> QCoro::Task<int> {
                                                   const QJsonValue answer = co_await apiClient().get(
                                                       QStringLiteral("/event/espaces"));
                                                   // Without this test toArray() would make an empty
                                                   // list of any other answer, and the profile would
                                                   // announce 0 spaces instead of a failure.
                                                   if (!answer.isArray())
                                                       throw FormatError("liste des espaces illisible");
                                                   co_return static_cast<int>(answer.toArray().size());
                                               },
                                               {.autoDispose = true}};

ProfileView ProfileView::of(const QJsonObject& user) {
    // toString() gives an empty text for a missing key, a null or a number, so an incomplete
    // record still makes a view.
    auto text = [&user](const char* key) { return user.value(QLatin1String(key)).toString(); };
    return {text("firstName"), text("lastName"), text("email"), text("phone"), text("avatarUrl").trimmed()};
}

QString ProfileView::fullName() const {
    // With no first name, " Diop" loses its leading space and gives "Diop"; with neither name the
    // result is empty.
    return QString(firstName + QLatin1Char(' ') + lastName).trimmed();
}

QString ProfileView::initials() const {
    QString letters;
    if (!firstName.isEmpty())
        letters += firstName.left(1).toUpper();
    // Each name counts on its own: "awa" and "diop" give "AD", "awa" alone gives "A".
    if (!lastName.isEmpty())
        letters += lastName.left(1).toUpper();
    return letters.isEmpty() ? QStringLiteral("?") : letters;
}

namespace profile_text {

QString espaces(const AsyncValue<int>& count) {
    switch (count.display()) {
    case AsyncDisplay::Loading:
        return QStringLiteral("…");
    case AsyncDisplay::Error:
        return QStringLiteral("—");
    case AsyncDisplay::Data:
        break;
    }
    // Read only once the switch has let the Data case through; the two other states have returned.
    const int n = count.value();
    return QString::number(n) + (n == 1 ? QStringLiteral(" espace") : QStringLiteral(" espaces"));
}

QString promotions(const AsyncValue<QJsonObject>& answer) {
    const QString invite = QStringLiteral("Mettez vos espaces en avant sur Tavikplace");
    switch (answer.display()) {
    case AsyncDisplay::Loading:
        return QStringLiteral("…");
    case AsyncDisplay::Error:
        // A failure reads like an answer without live promotions: the invitation stays valid in
        // both cases.
        return invite;
    case AsyncDisplay::Data:
        break;
    }
    int live = 0;
    // A missing "items" is an empty array, and an item without a boolean "live" counts for 0: of
    // three items with true, false and nothing, one is live.
    for (const QJsonValue& item : answer.value().value(QLatin1String("items")).toArray())
        live += item[QLatin1String("live")].toBool(false) ? 1 : 0;
    return live == 0 ? invite : QString::number(live) + QStringLiteral(" promotion(s) en cours");
}

QString disputes(const AsyncValue<QJsonObject>& count) {
    switch (count.display()) {
    case AsyncDisplay::Loading:
        return QStringLiteral("…");
    case AsyncDisplay::Error:
        return QStringLiteral("Réclamations sur les réservations du site");
    case AsyncDisplay::Data:
        break;
    }
    const auto number = [&](const char* key) { return count.value().value(QLatin1String(key)).toInteger(0); };
    // Replies come first: 2 awaiting and 5 open show only "2 réponse(s) attendue(s)"; with 0
    // awaiting the line is "5 en cours". A missing count is 0.
    if (const qint64 awaiting = number("awaitingReply"); awaiting > 0)
        return QString::number(awaiting) + QStringLiteral(" réponse(s) attendue(s)");
    if (const qint64 open = number("open"); open > 0)
        return QString::number(open) + QStringLiteral(" en cours");
    return QStringLiteral("Aucun litige en cours");
}

} // namespace profile_text
