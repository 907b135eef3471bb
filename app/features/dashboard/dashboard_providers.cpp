/*
 * Loads the dashboard's figures from four API answers, counts today's sales across the stored
 * tills, and keeps the flag that hides a card. The small readers take an absent or null key as an
 * empty value but throw FormatError on a wrong type, so one malformed figure fails the whole load.
 * The dashboard provider starts the reads, waits for them together, builds the data from the
 * answers in path order and then saves the user in the preferences.
 */
#include "features/dashboard/dashboard_providers.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/json/json_text.h"
#include "core/session/session_providers.h"
#include "features/pos/pos_storage.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Marked noreturn so that the readers can go on after a failed test without returning a value of
// their own.
[[noreturn]] void unexpected(const QString& what) {
    throw FormatError(u"Tableau de bord : "_s + what);
}

QJsonObject objectAnswer(const QJsonValue& answer, const QString& path) {
    if (!answer.isObject())
        unexpected(path + u" n'est pas un objet"_s);
    return answer.toObject();
}

// The value under `key`, none when absent or null.
std::optional<QJsonValue> present(const QJsonObject& object, const QString& key) {
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

// Absent or null reads as 0, but a text such as "12" throws instead of being converted.
double number(const QJsonObject& object, const QString& key) {
    const auto v = present(object, key);
    if (!v)
        return 0;
    if (!v->isDouble())
        unexpected(u"« "_s + key + u" » n'est pas un nombre"_s);
    return v->toDouble();
}

// An absent list reads as empty, so its size counts as 0 and a loop over it does nothing.
QJsonArray list(const QJsonObject& object, const QString& key) {
    const auto v = present(object, key);
    if (!v)
        return {};
    if (!v->isArray())
        unexpected(u"« "_s + key + u" » n'est pas une liste"_s);
    return v->toArray();
}

QString text(const QJsonObject& object, const QString& key) {
    const auto v = present(object, key);
    if (!v)
        return {};
    if (!v->isString())
        unexpected(u"« "_s + key + u" » n'est pas un texte"_s);
    return v->toString();
}

// A figure as an integer, its fraction dropped (and held within an int).
int truncated(double value) {
    // NaN and the infinities have no integer value and become 0.
    if (!std::isfinite(value))
        return 0;
    // The clamp must come before the cast, since converting a double outside int's range is
    // undefined. 12.9 gives 12, -3.7 gives -3, and 3e9 gives 2147483647.
    return int(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// An answer without a user gives an empty object, from which both names then read as empty texts.
QJsonObject userOf(const QJsonValue& me) {
    const QJsonObject answer = objectAnswer(me, u"/auth/me"_s);
    const auto user = present(answer, u"user"_s);
    if (!user)
        return {};
    if (!user->isObject())
        unexpected(u"« user » n'est pas un objet"_s);
    return user->toObject();
}

} // namespace

namespace dashboard_data {

// Works on the answers alone, with no reads or writes, and checks the outer shape of all four
// before filling anything. It throws on a mismatch, so no half-filled data is returned.
DashboardData fromAnswers(const QJsonValue& dashboard, const QJsonValue& finance, const QJsonValue& espaces,
                          const QJsonValue& me) {
    const QJsonObject board = objectAnswer(dashboard, u"/event/reservations/dashboard"_s);
    const QJsonObject summary = objectAnswer(finance, u"/event/finance/summary"_s);
    if (!espaces.isArray())
        unexpected(u"/event/espaces n'est pas une liste"_s);
    const QJsonObject user = userOf(me);

    DashboardData data;
    data.firstName = text(user, u"firstName"_s);
    data.lastName = text(user, u"lastName"_s);
    data.totalReservations = truncated(number(board, u"totalReservations"_s));
    // Only the list's length matters here; its items are not looked at.
    data.nbAujourdhui = int(list(board, u"reservationsAujourdhui"_s).size());
    // Unlike a figure of the wrong type, an item that is not an object is skipped: a list of one
    // object, a null and a 5 gives one entry.
    for (const QJsonValue& item : list(board, u"prochaines"_s))
        if (item.isObject())
            data.prochaines.append(item.toObject());
    data.entrees = number(summary, u"entrees"_s);
    data.enAttente = number(summary, u"enAttente"_s);
    data.hasEspaces = !espaces.toArray().isEmpty();
    return data;
}

} // namespace dashboard_data

namespace {

// Waits for every read, so none is left running unobserved, then gives the
// first failure or the answers in order.
QCoro::Task<QList<QJsonValue>> all(std::vector<QCoro::Task<QJsonValue>> reads) {
    QList<QJsonValue> answers;
    std::exception_ptr failure;
    for (QCoro::Task<QJsonValue>& read : reads) {
        try {
            QJsonValue answer = co_await std::move(read);
            answers.append(answer);
        } catch (...) {
            // First means first in list order, not in time: if the second and fourth reads fail,
            // the second's error is kept even when the fourth failed sooner.
            if (!failure)
                failure = std::current_exception();
        }
    }
    // After a failure the answers are fewer than the reads and their positions have shifted.
    // Throwing here guarantees that a returned answer i belongs to read i.
    if (failure)
        std::rethrow_exception(failure);
    co_return answers;
}

} // namespace

const FutureProvider<DashboardData> dashboardProvider{
    [](Ref ref) -> QCoro::Task<DashboardData> {
        ApiClient* client = ref.read(apiClientProvider);
        // The tasks are created before any is awaited, so the requests can overlap. The order of
        // the paths fixes the indices used on the answers below.
        std::vector<QCoro::Task<QJsonValue>> reads;
        for (const QString& path : {u"/event/reservations/dashboard"_s, u"/event/finance/summary"_s,
                                    u"/event/espaces"_s, u"/auth/me"_s})
            reads.push_back(client->getCached(path));
        const QList<QJsonValue> answers = co_await all(std::move(reads));
        DashboardData data = dashboard_data::fromAnswers(answers[0], answers[1], answers[2], answers[3]);
        const QJsonObject user = userOf(answers[3]);
        // Reached only once all four answers were read and accepted, so a failed load leaves the
        // saved user untouched. An answer without a user writes an empty object over it.
        platform::preferences().setString(
            dashboard_data::kCurrentUserKey,
            QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact)));
        co_return data;
    },
    {.autoDispose = true}};

const FutureProvider<int> posVentesCountProvider{
    [](Ref) -> QCoro::Task<int> {
        // Taken once, so a count that runs past midnight still compares each sale with the same
        // day.
        const QDate today = app_clock::now().date();
        int count = 0;
        // Adds up the sales of all tills: three today in one, one of them cancelled, and two in
        // another give 4. A creation time that cannot be parsed yields a null date, which never
        // equals today, so that sale is left out.
        for (const Caisse& caisse : pos_models::loadCaisses())
            for (const Vente& vente : pos_models::loadVentesCaisse(caisse.id))
                if (!vente.annule &&
                    QDateTime::fromString(vente.createdAt, Qt::ISODateWithMs).date() == today)
                    ++count;
        co_return count;
    },
    {.autoDispose = true}};

// The preference says hidden while the state says visible, hence the negation. With nothing
// stored, or when the preferences cannot be read, the card shows.
bool PremiersPasNotifier::build() {
    try {
        return !platform::preferences().getBool(dashboard_data::kPremiersPasMasqueKey).value_or(false);
    } catch (const std::exception&) {
        return true;
    }
}

void PremiersPasNotifier::masquer() {
    remember(true);
}

void PremiersPasNotifier::reafficher() {
    remember(false);
}

// Writes first and changes the state second, so the card on screen never claims a choice that
// failed to be stored.
void PremiersPasNotifier::remember(bool masque) {
    try {
        platform::preferences().setBool(dashboard_data::kPremiersPasMasqueKey, masque);
    } catch (const std::exception&) {
        return; // the card stays as it was
    }
    setState(!masque);
}

const NotifierProvider<PremiersPasNotifier> premiersPasVisibleProvider{{.outlivesSession = true}};
