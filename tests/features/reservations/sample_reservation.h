/*
 * Supplies one complete reservation as JSON, for tests that print documents from it. Each call
 * builds a new object, so a test may change or remove fields without touching another's copy.
 */
#pragma once

#include <QJsonObject>

// A confirmed wedding as the backend sends it, with every field the documents print.
inline QJsonObject sampleReservation() {
    // Both dates are in UTC: 16:00Z prints as 18:00 under Paris summer time, so tests that expect
    // a fixed hour must fix the zone.
    return QJsonObject{
        {"id", "r1"},
        {"reference", "KRV-2025-0042"},
        {"statut", "CONFIRME"},
        {"client", QJsonObject{{"nom", "Aïcha Koné"},
                               {"telephone", "+225 07 08 09 10 11"},
                               {"email", "aicha@exemple.ci"}}},
        {"espace", QJsonObject{{"nom", "Salle Akwaba"},
                               {"adresse", "Rue des Jardins"},
                               {"commune", "Cocody"},
                               {"capaciteMax", 300}}},
        {"typeEvenement", "mariage"},
        {"nomEvenement", "Mariage Koné"},
        {"dateDebut", "2025-06-14T16:00:00Z"},
        {"dateFin", "2025-06-15T02:00:00Z"},
        {"nbInvites", 250},
        {"montantTotal", 1500000},
        {"acompteVerse", 500000},
        {"cautionVersee", 0},
    };
}
