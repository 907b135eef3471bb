#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

// The backend's register of receipts and discharges.
namespace documents_api {

// What the backend answers a registration with.
struct Verification {
    std::optional<QString> code;
    std::optional<QString> url; // none without a code
};

// POST "/documents" through the shared client. Never throws: a failed
// request, an answer that is not an object or without a text "code" gives
// neither; an "url" that is not a text gives the code alone.
QCoro::Task<Verification> enregistrer(QJsonObject body);

// The public site documents are verified on: the marketplace site's scheme
// and host (and port), without a path.
QString baseUrl();

} // namespace documents_api
