#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <memory>

class FakeBackend;

// The payout and wallet side of the fake backend. It installs its routes on
// the backend and must outlive its use. It keeps its books as the backend
// would: what a write changes shows in every answer that tells of it.
//
//   GET/PUT /organization/payout                       -> the receiving account (PUT replaces it, and
//                                                         the wallet names the new one)
//   GET /event/booking-links/deposits                  -> the deposits collection
//   GET /event/booking-links/admin/reversements        -> with ownerNom() set, the deposits collection
//                                                         under that owner and the account saved last;
//                                                         then the collection (other organisations')
//   PATCH .../admin/reversements/:id/mark-paid         -> sets "paidOut" true, {"ok": true} (again: the
//                                                         same, nothing paid twice); the owner's
//                                                         deposit credited to the wallet (an entry whose
//                                                         "depositId" is the deposit's id) leaves the
//                                                         balance, with a "PAYE" entry in the history;
//                                                         what is paid is the amount less the deposit's
//                                                         "commission"; 404 for an unknown deposit; 409
//                                                         unless "RELEASED" (held, refunded, never
//                                                         collected), when a withdrawal carries that
//                                                         credit or the credit is still held, or when
//                                                         the deposit's "amount" is no number from 0 or
//                                                         its "commission" is outside 0..amount
//   GET /event/wallet                                  -> the wallet
//   POST /event/wallet/simulate-credit {"montant"}     -> adds to "soldeDisponible" and an entry
//   POST /event/wallet/payout                          -> a pending withdrawal of the whole balance: in
//                                                         the history, the administrators' list and their
//                                                         overview; it carries the deposits' available
//                                                         credits ("retraitId"); 400 when there is
//                                                         nothing to withdraw
//   GET /event/wallet/admin/overview                   -> the overview
//   GET /event/wallet/admin/payouts                    -> the payouts collection
//   PATCH .../admin/payouts/:id/paid | /failed         -> takes the payout out of the list; paid, it is
//                                                         paid back to the owner and the deposits it
//                                                         carried are paid out; failed, the funds go
//                                                         back to the owner's balance and its deposits
//                                                         can be withdrawn or paid back again; 409 for
//                                                         one already paid or failed, 404 for another
class FakePayout {
public:
    explicit FakePayout(FakeBackend& backend);

    static constexpr auto kDeposits = "/event/booking-links/deposits";
    static constexpr auto kReversements = "/event/booking-links/admin/reversements";
    static constexpr auto kPayouts = "/event/wallet/admin/payouts";
    // The platform's share of a deposit it collects (the demo's "commission" of each deposit).
    static constexpr double kCommission = 0.05;

    QJsonObject& account() { return m_state->account; }
    QJsonObject& wallet() { return m_state->wallet; }
    QJsonObject& overview() { return m_state->overview; }
    // The signed-in organisation's owner as the administrators' lists name
    // them ("ownerNom"); empty: the lists hold other organisations only.
    QString& ownerNom() { return m_state->ownerNom; }

    // A held deposit of the owner was released or refunded (FakeBookingLinks::onDepositSettled): its
    // frozen credit becomes available, or leaves the wallet and the platform's books.
    void depositSettled(const QJsonObject& deposit);

private:
    struct State {
        QJsonObject account;
        QJsonObject wallet;
        QJsonObject overview;
        QString ownerNom;
        int lastPayoutId = 1000;
        QSet<QString> settledPayouts; // withdrawals paid or failed
    };
    std::shared_ptr<State> m_state;
};
