#include "support/fake_documents.h"

#include "support/fake_backend.h"

#include <QJsonObject>

FakeDocuments::FakeDocuments(FakeBackend& backend) : m_backend(backend) {
    m_backend.route("POST", QStringLiteral("/documents"), [this](const FakeRequest& request) {
        QJsonObject body = request.jsonObject();
        if (!body.value(QStringLiteral("type")).isString() ||
            !body.value(QStringLiteral("guestName")).isString())
            return FakeResponse::error(400, QStringLiteral("type et guestName sont requis"));
        const QString code = QStringLiteral("DOC-%1").arg(m_next++, 5, 10, QLatin1Char('0'));
        body.insert(QStringLiteral("code"), code);
        m_backend.add(QStringLiteral("/documents"), body);
        const QString url =
            body.value(QStringLiteral("baseUrl")).toString() + QStringLiteral("/verification/") + code;
        return FakeResponse::json(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("url"), url}},
                                  201);
    });
}
