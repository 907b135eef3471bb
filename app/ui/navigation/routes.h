#pragma once

#include "core/modules/feature_flags.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

class QWidget;

// The application's one route registry. Each feature registers the pages it
// offers under a name (route_names.h) when the application starts; any screen
// opens them by name, without knowing the feature that builds them. A name
// without a page opens nothing.
//
//   routes::add(route::reservationDetail, [](const routes::Args& args) {
//       return new ReservationDetailScreen(args.value("id").toString());
//   });
//   routes::open(route::reservationDetail, {{"id", id}});
//   const QVariant saved = co_await routes::openForResult(route::espaceForm);
//
// The registry also holds what the main screen takes from later features: the
// entries of the "Plus" hub (routes::hub), the update check and the refreshes
// run once queued writes are sent (routes::hooks).
namespace routes {

// What a page is opened with (ids, references...), by key.
using Args = QVariantMap;
using Factory = std::function<QWidget*(const Args& args)>;

// Registers the page of `name`, replacing any earlier one; an empty factory removes it.
void add(const QString& name, Factory factory);
// The same, for a page opened without arguments.
void add(const QString& name, std::function<QWidget*()> page);
bool has(const QString& name);
// Every name with a page, in order.
QStringList names();
// A new page for `name`, or null when none is registered.
QWidget* create(const QString& name, const Args& args = {});

// On the application's navigator. Each is false (and does nothing) without a
// page for `name` or without a navigator.
bool open(const QString& name, const Args& args = {});
bool replace(const QString& name, const Args& args = {});
bool replaceAll(const QString& name, const Args& args = {});
// Opens the page and resolves with the result it is closed with; empty when it
// could not open or left another way.
QCoro::Task<QVariant> openForResult(QString name, Args args = {});

// Forgets every page, hub entry, check and refresh (a new process; tests).
void reset();

} // namespace routes

// The "Plus" hub as the wide main screen's side bar lists it.
namespace routes::hub {

struct Entry {
    char32_t icon = 0;
    QString title;
    QString route; // the page opened inside the main screen
    Args args;
};
struct Section {
    QString title;
    QList<Entry> entries;
};
// The hub's sections under the module switches (none: not loaded, every
// switch on). Without a source the hub has no entries.
using Source = std::function<QList<Section>(const std::optional<FeatureMap>& features)>;
void setSource(Source source);
QList<Section> sections(const std::optional<FeatureMap>& features);

} // namespace routes::hub

// Work the main screen asks for at given moments, set by the features it runs.
namespace routes::hooks {

// Asked once per process, after the main screen's first frame, with the main
// screen. Its failures are its own.
using UpdateCheck = std::function<void(QWidget* context)>;
void setUpdateCheck(UpdateCheck check);
// Runs the check when one is set and it has not run yet; true when it ran.
bool runUpdateCheckOnce(QWidget* context);

// Run whenever the number of queued writes falls (the lists those writes belong to).
void addRefreshAfterSync(std::function<void()> refresh);
void refreshAfterSync();

} // namespace routes::hooks
