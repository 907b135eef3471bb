#include "features/pos/selling/selling_warm_up.h"

#include "features/pos/pos_icons.h"
#include "features/pos/selling/panier_view.h"
#include "features/pos/selling/produit_grid.h"
#include "features/pos/selling/selling_style.h"
#include "features/pos/selling/ticket_bar.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pos_selling {

void warmUp(QWidget* window) {
    static bool done = false;
    if (done || !window)
        return;
    done = true;
    // A child of the window, never on screen: it takes the window's style and fonts.
    QWidget page(window);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    useSellingStyle(&page);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new AppBar(QStringLiteral("Caisse"), &page));
    for (const char* title : {"main", "sub"}) {
        auto* label = new QLabel(QStringLiteral("Caisse 1"), &page);
        label->setProperty("sellingTitle", QString::fromLatin1(title));
        column->addWidget(label);
    }
    auto* tickets = new _TicketBar({}, &page);
    tickets->setTickets({PosTicket{QStringLiteral("Commande 1"), {}, {}, {}, {}, {}, {}}}, 0);
    column->addWidget(tickets);
    auto* search = new QLineEdit(&page);
    search->setPlaceholderText(QStringLiteral("Rechercher un produit…"));
    search->addAction(materialQIcon(pos_icons::search, AppColors::textMuted(), 18),
                      QLineEdit::LeadingPosition);
    column->addWidget(search);
    auto* lowStock = new QFrame(&page);
    lowStock->setObjectName(QStringLiteral("stockFaible"));
    auto* lowStockRow = new QHBoxLayout(lowStock);
    // The low-stock strip, with its icon.
    lowStockRow->addWidget(new IconLabel(pos_icons::warning, 16, &AppColorsData::warning, lowStock));
    auto* lowStockText = new OneLineLabel(lowStock);
    lowStockText->setObjectName(QStringLiteral("stockFaibleTexte"));
    lowStockText->setFullText(
        QStringLiteral("Stock faible : ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789"));
    lowStockRow->addWidget(lowStockText);
    column->addWidget(lowStock);
    auto* row = new QHBoxLayout;
    auto* grid = new ProduitGrid([](const QString&) { return 0; }, &page);
    const QList<CategorieProduit> categories = pos_models::enumValues<CategorieProduit>();
    for (CategorieProduit c : categories) {
        auto* chip = new QPushButton(&page);
        chip->setProperty("catChip", QStringLiteral("off"));
        setCategorieChip(chip, c, pos_models::posCategorieLabel({}, c));
        column->addWidget(chip);
    }
    // Names short enough to be drawn whole, holding the letters products are
    // named with, and prices and stock figures holding every digit: their
    // glyphs are then drawn already. One tile of each kind: in stock, out of
    // stock, low on stock.
    struct Tile {
        const char* name;
        double prix;
        std::optional<int> stock;
    };
    static const Tile tiles[] = {{"ABCDEFGHIJKLM", 1500, std::nullopt},
                                 {"NOPQRSTUVWXYZ", 23478, 0},
                                 {"abcdefghijklm", 69, 1},
                                 {"nopqrstuvwxyz", 500, 2},
                                 {"0123456789 .,-'&()", 1500, 3},
                                 {"àâäçéèêëîïôöùûüœ", 1500, 4},
                                 {"Produit", 1500, 5},
                                 {"Produit", 1500, 6},
                                 {"Produit", 1500, 7},
                                 {"Produit", 1500, 8},
                                 {"Produit", 1500, 9}};
    QList<Produit> sample;
    for (const Tile& tile : tiles) {
        const qsizetype at = sample.size();
        sample.append(Produit{QStringLiteral("echantillon-%1").arg(at), QString::fromUtf8(tile.name),
                              categories[at % categories.size()], tile.prix, tile.stock, std::nullopt});
    }
    grid->setProduits(sample);
    row->addWidget(grid, 1);
    auto* panel = new _PanierPanel(&page);
    panel->setInputs({});
    row->addWidget(panel);
    column->addLayout(row, 1);
    page.resize(window->size().expandedTo(QSize(900, 600)));
    QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
    page.render(&image);
}

} // namespace pos_selling
