#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

class FakeBackend;

// The payout and wallet side of the fake backend. It installs its routes on
// the backend and must outlive its use.
//
//   GET/PUT /organization/payout                       -> the receiving account (PUT replaces it)
//   GET /event/booking-links/deposits                  -> the deposits collection
//   GET /event/booking-links/admin/reversements        -> the collection
//   PATCH .../admin/reversements/:id/mark-paid         -> sets "paidOut" true, {"ok": true}
//   GET /event/wallet                                  -> the wallet
//   POST /event/wallet/simulate-credit {"montant"}     -> adds to "soldeDisponible" and an entry
//   POST /event/wallet/payout                          -> empties the balance, {"ok": true}
//   GET /event/wallet/admin/overview                   -> the overview
//   GET /event/wallet/admin/payouts                    -> the payouts collection
//   PATCH .../admin/payouts/:id/paid | /failed         -> takes the payout out of the list
class FakePayout {
public:
    explicit FakePayout(FakeBackend& backend);

    static constexpr auto kDeposits = "/event/booking-links/deposits";
    static constexpr auto kReversements = "/event/booking-links/admin/reversements";
    static constexpr auto kPayouts = "/event/wallet/admin/payouts";

    QJsonObject& account() { return m_state->account; }
    QJsonObject& wallet() { return m_state->wallet; }
    QJsonObject& overview() { return m_state->overview; }

private:
    struct State {
        QJsonObject account;
        QJsonObject wallet;
        QJsonObject overview;
    };
    std::shared_ptr<State> m_state;
};
