#pragma once

#include "core/providers/provider.h"
#include "features/pos/pos_models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

// A period: from `start` included to `end` excluded, in local time.
struct BilanRange {
    QDateTime start;
    QDateTime end;
    bool operator<(const BilanRange& other) const {
        return start != other.start ? start < other.start : end < other.end;
    }
    bool operator==(const BilanRange&) const = default;
};

struct ServeurStat {
    QString nom;
    double total = 0;
    int nb = 0;
    bool operator==(const ServeurStat&) const = default;
};

struct ProduitStat {
    QString nom;
    int quantite = 0;
    double montant = 0;
    bool operator==(const ProduitStat&) const = default;
};

struct ModeStat {
    QString label;
    double montant = 0;
    bool operator==(const ModeStat&) const = default;
};

// The sales summary of a period, from the device or from the backend.
struct BilanData {
    double total = 0;
    int nbVentes = 0;
    double totalPrecedent = 0;
    QList<ServeurStat> parServeur;
    QList<ProduitStat> topProduits; // at most 5; empty from the backend
    QList<ModeStat> parMode;
    bool operator==(const BilanData&) const = default;
};

namespace bilan {

// Every stored sale of till "default", then of each listed till, in stored order.
QList<Vente> _toutesLesVentes();
// The totals of the sales not cancelled created from `from` (included) to `to` (excluded).
double _sommeSur(const QList<Vente>& ventes, const QDateTime& from, const QDateTime& to);
// The device summary of `ventes` over `periode`, the previous period of the same length included.
BilanData calculer(const QList<Vente>& ventes, const BilanRange& periode);
// The payment mode's label in the summary ("Carte" for the card).
QString modeLabel(ModePaiement mode);

// The same over every stored sale of till "default" and of each listed till, read
// straight from the stored lists (only the fields the summary needs, strictly).
BilanData calculerStocke(const BilanRange& periode);
// The backend's answer read as a summary; FormatError for another shape.
BilanData fromServerAnswer(const QJsonValue& answer);
// A period bound as the backend's query takes it: local time, no zone.
QString queryTime(const QDateTime& t);

inline const QString kBilanPosPath = QStringLiteral("/event/finance/bilan-pos");

} // namespace bilan

// The device's summary of a period over the sales the device stores.
extern const FutureProviderFamily<BilanData, BilanRange> bilanProvider;
// The backend's summary of a period over every till of the organisation.
extern const FutureProviderFamily<BilanData, BilanRange> serverBilanProvider;
