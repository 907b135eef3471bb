#pragma once

#include <QJsonArray>
#include <QMap>
#include <QString>

class FakeBackend;

// The spaces side of the fake backend, beyond the generic "/event/espaces"
// collection (list, read). It installs its routes on the backend and must
// outlive its use.
//
//   POST /event/espaces                     -> 201 the created space; "photos" sent as data URLs become
//                                              photo objects {"url", "estPrincipale"} (the first the cover);
//                                              400 without "nom" or "canal"
//   PUT  /event/espaces/<id> {...}          -> merged into the space, which is answered; putting a
//                                              listing online (visibleSurTavik true) is refused (400)
//                                              without a photo, a description and a rate with a price
//   POST /event/espaces/<id>/photos {"image"}      -> 201 a photo object added; 400 unless a data URL
//   POST /event/espaces/<id>/tarifs {...}          -> 201 added to "tarifs"; 400 without "libelle" or a
//                                                     number "prixBase"
//   POST /event/espaces/<id>/equipements {...}     -> 201 added to "equipements" (available = total);
//                                                     400 without "nom", "categorie" or "quantiteTotale"
//   GET  /event/espaces/<id>/calendrier?annee&mois -> {"reservations", "blocages"}: the space's
//                                                     reservations and blocked ranges touching the month
//   POST /event/espaces/<id>/blocages {"dateDebut","dateFin","motif"} -> 201, kept for the calendar
// Every route answers 404 for an unknown space.
class FakeEspaces {
public:
    explicit FakeEspaces(FakeBackend& backend);

    // The blocked ranges of each space, by space id.
    QMap<QString, QJsonArray> blocages;

private:
    FakeBackend& m_backend;
    int m_counter = 0;
};
