#pragma once

#include "features/pos/selling/pos_screen.h"
#include "features/pos/selling/produit_grid.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"

#include <QTest>
#include <optional>

// The till's selling screen driven as a cashier drives it.
namespace pos_driver {

// The selling screen of `caisse`, opened once its products show.
inline PosScreen* open(testenv::AppFixture& f, const Caisse& caisse, std::optional<Serveur> serveur = {}) {
    auto* s = f.open(new PosScreen(caisse, std::move(serveur)));
    if (!testenv::waitFor([s] { return s->grid()->count() > 0; }))
        qWarning("no product shown");
    return s;
}

// Taps the product `id` in the grid `times` times.
inline void tap(PosScreen* s, const QString& id, int times = 1) {
    const QList<Produit> shown = s->shownProduits();
    for (int row = 0; row < shown.size(); ++row)
        if (shown[row].id == id)
            for (int i = 0; i < times; ++i)
                QTest::mouseClick(s->grid()->viewport(), Qt::LeftButton, {},
                                  s->grid()->rowRect(row).center());
}

} // namespace pos_driver
