/*
 * Keeps a list of expenses per reservation on the device and works out what an event earned.
 * Loading, saving, appending and removing all go through one stored list keyed by the reservation
 * id, and the provider reads through the same loader. figures() joins the reservation's amount, a
 * till total the caller has already obtained, and the expenses.
 */
#include "features/evenement/depense_event.h"

#include "core/json/json_fields.h"
#include "features/evenement/event_lists.h"
#include "features/pos/pos_storage.h"

#include <cmath>

using namespace Qt::StringLiterals;
using json::field;

namespace {

const json::Table<DepenseEvent> kDepense{"DepenseEvent",
                                         {
                                             TAVIK_FIELDS(DepenseEvent, id, label, montant),
                                         }};

const event_lists::StoredList<DepenseEvent> kDepenses{QStringLiteral("depenses_"), "DepenseEvent"};

} // namespace

TAVIK_JSON_IO(DepenseEvent, kDepense)

namespace rentabilite_tab {

QString _spKey(const QString& reservationId) {
    return kDepenses.key(reservationId);
}

QCoro::Task<QList<DepenseEvent>> loadDepenses(QString reservationId) {
    co_return kDepenses.load(reservationId);
}

QCoro::Task<> saveDepenses(QString reservationId, QList<DepenseEvent> list) {
    kDepenses.save(reservationId, list);
    co_return;
}

void ajouterDepense(const QString& reservationId, const DepenseEvent& depense) {
    kDepenses.append(reservationId, depense);
}

void retirerDepense(const QString& reservationId, const QString& id) {
    kDepenses.remove(reservationId, id);
}

// There is no co_await inside, so the scan of every till and its sales runs in one go.
QCoro::Task<double> loadVentesPosForReservation(QString reservationId) {
    double total = 0;
    for (const Caisse& caisse : pos_models::loadCaisses())
        for (const Vente& vente : pos_models::loadVentesCaisse(caisse.id))
            if (!vente.annule && vente.reservationId == reservationId)
                total += vente.shownTotal();
    co_return total;
}

double Figures::marge() const {
    // Revenue of 0 or less gives 0, which also avoids a division by zero. Revenue 300 with
    // expenses 100 gives 200 / 300 * 100, about 66.67.
    return revenus() > 0 ? benefice() / revenus() * 100 : 0;
}

Figures figures(const QJsonObject& reservation, double ventesPos, const QList<DepenseEvent>& depenses) {
    Figures f;
    // An amount that cannot be read counts as 0, and the other figures are still added up.
    f.reservation = json::Amount().read(reservation.value(u"montantTotal"_s)).value_or(0);
    f.ventesPos = ventesPos;
    for (const DepenseEvent& d : depenses)
        f.depenses += d.montant;
    return f;
}

QString formatMarge(double marge) {
    // Rounded in tenths without the sign: -12.25 becomes 122.5, then 123, shown as "-12.3%".
    const double tenths = std::round(std::abs(marge) * 10);
    const QString digits = QString::number(tenths / 10, 'f', 1);
    return QString((marge < 0 ? u"-"_s : QString()) + digits + u'%');
}

} // namespace rentabilite_tab

const FutureProviderFamily<QList<DepenseEvent>, QString> depensesProvider{
    [](Ref, QString reservationId) { return rentabilite_tab::loadDepenses(std::move(reservationId)); },
    {.autoDispose = true}};
