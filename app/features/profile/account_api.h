#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

class ApiClient;

// The signed-in account on the backend: who it is, its profile, its password
// and the end of its session.
class AccountApi {
public:
    explicit AccountApi(ApiClient& client) : m_client(client) {}

    // GET "/auth/me" (never the cached copy); an answer that is not an object is a FormatError.
    QCoro::Task<QJsonObject> me();
    // PUT "/users/me/profile" with the fields to change.
    QCoro::Task<> updateProfile(QJsonObject fields);
    // POST "/auth/change-password" with both texts as typed. Never renewed on a 401.
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    // POST "/auth/logout" with {}.
    QCoro::Task<> logout();

private:
    ApiClient& m_client;
};
