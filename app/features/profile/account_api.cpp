/*
 * Each operation here is a coroutine that sends one request through the ApiClient given at
 * construction and waits for its end. Nothing is caught, so a failed request reaches whoever
 * awaits the task.
 */
#include "features/profile/account_api.h"

#include "core/api/api_client.h"
#include "core/errors.h"

QCoro::Task<QJsonObject> AccountApi::me() {
    const QString path = QStringLiteral("/auth/me");
    const QJsonValue answer = co_await m_client.get(path);
    // Tested first because toObject() turns any other value into an empty object, which would pass
    // for an account without data.
    if (!answer.isObject())
        throw FormatError("compte illisible");
    co_return answer.toObject();
}

QCoro::Task<> AccountApi::updateProfile(QJsonObject fields) {
    const QString path = QStringLiteral("/users/me/profile");
    // The account's read shows the profile written.
    co_await m_client.put(path, fields, {}, {QStringLiteral("/auth/me")});
}

// Both texts are taken by value: the coroutine's frame then holds them across the wait, whatever
// becomes of the caller's strings.
QCoro::Task<> AccountApi::changePassword(QString currentPassword, QString newPassword) {
    QJsonObject body;
    body.insert(QStringLiteral("currentPassword"), currentPassword);
    body.insert(QStringLiteral("newPassword"), newPassword);
    const QString path = QStringLiteral("/auth/change-password");
    co_await m_client.post(path, body);
}

QCoro::Task<> AccountApi::logout() {
    const QString path = QStringLiteral("/auth/logout");
    const QJsonObject empty;
    co_await m_client.post(path, empty);
}
