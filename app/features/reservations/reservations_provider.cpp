/*
 * Builds the reservation list by putting the creations still waiting in the offline queue in front
 * of the records the backend returns. Each queued write is first shaped as a JSON row, then parsed
 * into a ReservationRecord, so both kinds of row share one type.
 */
#include "features/reservations/reservations_provider.h"

#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "features/reservations/reservations_api.h"

namespace {

// Queued creations are given the status "OPTION" below, so they belong in the unfiltered list and
// under that one filter.
bool listsQueued(const std::optional<QString>& statut) {
    return !statut || *statut == QLatin1String("OPTION");
}

} // namespace

const FutureProviderFamily<QList<ReservationRecord>, std::optional<QString>> reservationsProvider{
    [](Ref ref, std::optional<QString> statut) -> QCoro::Task<QList<ReservationRecord>> {
        // Read first so that a change of the queue during the request reloads
        // too.
        const QList<PendingWrite> queued =
            offline_queue::pendingOfKind(ref, QString::fromLatin1(ReservationsApi::kKind));
        // Lives in the coroutine's frame, so it is still there when the awaited request resumes.
        ReservationsApi api(apiClient());
        const QList<ReservationRecord> answer = co_await api.lister(statut);
        QList<ReservationRecord> rows;
        if (listsQueued(statut))
            for (const PendingWrite& write : queued)
                rows.append(ReservationRecord::fromJson(reservations_screen::_pendingResaMap(write)));
        rows.append(answer);
        co_return rows;
    },
    {.autoDispose = true}};

namespace reservations_screen {

QJsonObject _pendingResaMap(const PendingWrite& write) {
    using reservation_record::kNone;
    const QJsonObject body = write.body.value_or(QJsonObject());
    // A missing key and a null both give the fallback: "nbInvites" set to null yields 0. An empty
    // string or a 0 in the body is kept.
    auto orDefault = [&body](const char* key, const QJsonValue& fallback) {
        const QJsonValue value = body.value(QLatin1String(key));
        return value.isUndefined() || value.isNull() ? fallback : value;
    };
    QJsonObject row{
        {QStringLiteral("id"), QString(QStringLiteral("pending_") + write.id)},
        {QStringLiteral("_pending"), true},
        {QStringLiteral("reference"), QStringLiteral("à synchroniser")},
        {QStringLiteral("statut"), QStringLiteral("OPTION")},
        {QStringLiteral("client"), QJsonObject{{QStringLiteral("nom"), orDefault("clientNom", kNone)}}},
        {QStringLiteral("espace"), QJsonObject{{QStringLiteral("nom"), QString()}}},
        {QStringLiteral("typeEvenement"), orDefault("typeEvenement", QString())},
        {QStringLiteral("nomEvenement"), orDefault("nomEvenement", kNone)},
        {QStringLiteral("montantTotal"), orDefault("montantTotal", 0)},
        {QStringLiteral("nbInvites"), orDefault("nbInvites", 0)},
    };
    // Has no fallback: a body without a start date gives a row without the key.
    if (body.contains(QStringLiteral("dateDebut")))
        row.insert(QStringLiteral("dateDebut"), body.value(QStringLiteral("dateDebut")));
    return row;
}

} // namespace reservations_screen
