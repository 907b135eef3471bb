#include "features/profile/profile_providers.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/profile/account_api.h"

#include <QJsonArray>

const FutureProvider<QJsonObject> profileProvider{[](Ref) -> QCoro::Task<QJsonObject> {
                                                      AccountApi api(apiClient());
                                                      const QJsonObject me = co_await api.me();
                                                      co_return me.value(QLatin1String("user")).toObject();
                                                  },
                                                  {.autoDispose = true}};

const FutureProvider<int> espacesCountProvider{[](Ref) -> QCoro::Task<int> {
                                                   const QJsonValue answer = co_await apiClient().get(
                                                       QStringLiteral("/event/espaces"));
                                                   if (!answer.isArray())
                                                       throw FormatError("liste des espaces illisible");
                                                   co_return static_cast<int>(answer.toArray().size());
                                               },
                                               {.autoDispose = true}};

ProfileView ProfileView::of(const QJsonObject& user) {
    auto text = [&user](const char* key) { return user.value(QLatin1String(key)).toString(); };
    return {text("firstName"), text("lastName"), text("email"), text("phone"), text("avatarUrl").trimmed()};
}

QString ProfileView::fullName() const {
    return QString(firstName + QLatin1Char(' ') + lastName).trimmed();
}

QString ProfileView::initials() const {
    QString letters;
    if (!firstName.isEmpty())
        letters += firstName.left(1).toUpper();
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
    const int n = count.value();
    return QString::number(n) + (n == 1 ? QStringLiteral(" espace") : QStringLiteral(" espaces"));
}

} // namespace profile_text
