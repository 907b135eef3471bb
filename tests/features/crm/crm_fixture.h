/*
 * Builds prospects in memory, writes them to the device and reads them back, so the CRM tests can
 * check what was saved and not just what a screen displays.
 */
#pragma once

#include "features/crm/prospect.h"
#include "features/devis/devis_fixture.h"

// The quotes' screen fixture with the device's prospects at hand.
struct CrmFixture : DevisFixture {
    // A stored prospect changed at `updatedAt`.
    static Prospect prospect(const QString& id, const QString& nom,
                             EtapePipeline etape = EtapePipeline::nouveau, double budget = 0,
                             const QDateTime& updatedAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0))) {
        Prospect p;
        p.id = id;
        p.nom = nom;
        p.etape = etape;
        p.budgetEstime = budget;
        p.createdAt = updatedAt.addDays(-1);
        p.updatedAt = updatedAt;
        return p;
    }
    static void storeProspects(const QList<Prospect>& list) { prospect_model::saveProspects(list); }
    static QList<Prospect> storedProspects() { return prospect_model::loadProspects(); }
    // Reloads the whole list on each call, so a test can poll it while a save is pending. An
    // unknown id gives nullopt: dereference the result only for an id known to be stored.
    static std::optional<Prospect> stored(const QString& id) {
        for (const Prospect& p : storedProspects())
            if (p.id == id)
                return p;
        return std::nullopt;
    }
};
