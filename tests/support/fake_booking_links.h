#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

class FakeBackend;

// The booking links' side of the fake backend, over collections of the
// backend (so tests and the demo set them with setCollection / add). It
// installs its routes on the backend; they hold only the backend.
//
//   GET   /event/booking-links                       -> the "/event/booking-links" collection
//   POST  /event/booking-links {"espaceId","mode",...} -> 201 the link: the body, an "id", "status"
//         "ACTIVE", counters 0, "espaceNom" from "/event/espaces" and "url" "<origin>/r/<id>";
//         400 without "espaceId"
//   PATCH /event/booking-links/<id>/disable           -> the link, "status" "DISABLED"; 404 unknown
//   GET   /event/booking-links/espace-config?espaceId -> {"espaceId","acompteObligatoire"} (false when unset)
//   PATCH /event/booking-links/espace-config {...}    -> the same, stored
//   GET   /event/booking-links/occupations            -> {"anomalies","occupations"} over kOccupations,
//         "anomalies" counting the items whose "anomalie" is true
//   POST  /event/booking-links/occupations {...}      -> 201: the body with an "id", "espaceNom", and
//         "anomalie" false with the "reservation" of "/event/reservations" of that space starting that
//         UTC day, else true
//   PATCH /event/booking-links/occupations/<id>/delete -> 204, removed; 404 unknown
//   GET   /event/booking-links/deposits               -> the kDeposits collection
//   PATCH /event/booking-links/deposits/<id>/release|refund -> the deposit, "RELEASED" / "REFUNDED";
//         409 unless "HELD", 404 unknown; onDepositSettled is told
class FakeBookingLinks {
public:
    static constexpr auto kLinks = "/event/booking-links";
    static constexpr auto kConfigs = "/event/booking-links/espace-config";
    static constexpr auto kOccupations = "/event/booking-links/occupations";
    static constexpr auto kDeposits = "/event/booking-links/deposits";

    explicit FakeBookingLinks(FakeBackend& backend);

    // The space's standing deposit rule.
    void setDepositRequired(const QString& espaceId, bool required);
    // Told of each deposit released or refunded, as it is now (the wallet's books follow it).
    void onDepositSettled(std::function<void(const QJsonObject&)> settled) {
        *m_settled = std::move(settled);
    }

private:
    FakeBackend* m_backend = nullptr;
    // Shared with the routes, which may outlive this object.
    std::shared_ptr<std::function<void(const QJsonObject&)>> m_settled =
        std::make_shared<std::function<void(const QJsonObject&)>>();
};
