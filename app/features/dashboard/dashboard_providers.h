#pragma once

#include "core/providers/provider.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// What the dashboard is drawn from, gathered by dashboardProvider from four reads.
struct DashboardData {
    QString firstName;
    QString lastName;
    int totalReservations = 0;
    int nbAujourdhui = 0;
    QList<QJsonObject> prochaines; // the upcoming reservations, as the backend sends them
    double entrees = 0;
    double enAttente = 0;
    bool hasEspaces = false;

    bool operator==(const DashboardData&) const = default;
};

namespace dashboard_data {

inline const QString kCurrentUserKey = QStringLiteral("current_user");
inline const QString kPremiersPasMasqueKey = QStringLiteral("onboarding_premiers_pas_masque");

// The four answers, in the order object, object, list, object; throws
// FormatError for an answer or a figure of another kind. Missing keys read
// as their defaults.
DashboardData fromAnswers(const QJsonValue& dashboard, const QJsonValue& finance, const QJsonValue& espaces,
                          const QJsonValue& me);

} // namespace dashboard_data

// The dashboard's figures and lists: "/event/reservations/dashboard",
// "/event/finance/summary", "/event/espaces" and "/auth/me" read at the same
// time, each answered from its last good copy when the backend cannot be
// reached. Stores the user object under "current_user". Dropped when unwatched.
extern const FutureProvider<DashboardData> dashboardProvider;

// The till sales recorded today on this device over every till, cancelled ones left out.
extern const FutureProvider<int> posVentesCountProvider;

// Whether the first-steps card shows; remembered on the device (and kept
// when the session is cleared).
class PremiersPasNotifier : public Notifier<bool> {
public:
    bool build() override;
    // Hides the card and remembers it; a failed write changes nothing.
    void masquer();
    // Shows it again and remembers it; a failed write changes nothing.
    void reafficher();

private:
    void remember(bool masque);
};
extern const NotifierProvider<PremiersPasNotifier> premiersPasVisibleProvider;
