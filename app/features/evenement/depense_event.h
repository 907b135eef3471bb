#pragma once

#include "core/providers/provider.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One expense of one event, entered by hand and kept on the device.
struct DepenseEvent {
    QString id; // creation time in milliseconds
    QString label;
    double montant = 0; // FCFA

    // Throws FormatError for an object without "id", "label" or "montant", or
    // with a value of another kind.
    static DepenseEvent fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const DepenseEvent&) const = default;
};

namespace rentabilite_tab {

QString _spKey(const QString& reservationId);

// The stored expenses in stored order; empty when absent. Throws FormatError
// for a damaged stored text, which is left as it is.
QCoro::Task<QList<DepenseEvent>> loadDepenses(QString reservationId);
QCoro::Task<> saveDepenses(QString reservationId, QList<DepenseEvent> list);

// Changes applied to the list as stored now, in one transaction.
void ajouterDepense(const QString& reservationId, const DepenseEvent& depense);
void retirerDepense(const QString& reservationId, const QString& id);

// The total of the till sales linked to the reservation, over every till;
// cancelled sales are not revenue and are left out.
QCoro::Task<double> loadVentesPosForReservation(QString reservationId);

// What one event earns.
struct Figures {
    double reservation = 0;
    double ventesPos = 0;
    double depenses = 0;
    double revenus() const { return reservation + ventesPos; }
    double benefice() const { return revenus() - depenses; }
    // Net profit over revenue in percent; 0 without revenue.
    double marge() const;
};
Figures figures(const QJsonObject& reservation, double ventesPos, const QList<DepenseEvent>& depenses);

// "66.7%": one decimal, halves away from zero, a point as separator; a small
// loss that rounds to nothing keeps its sign ("-0.0%").
QString formatMarge(double marge);

} // namespace rentabilite_tab

extern const FutureProviderFamily<QList<DepenseEvent>, QString> depensesProvider;
