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
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <vector>

namespace pos_selling {

namespace {

bool& finished() {
    static bool done = false;
    return done;
}

void appBar(QWidget* page, QVBoxLayout* column) {
    column->addWidget(new AppBar(QStringLiteral("Caisse"), page));
}

void titles(QWidget* page, QVBoxLayout* column) {
    for (const char* title : {"main", "sub"}) {
        auto* label = new QLabel(QStringLiteral("Caisse 1"), page);
        label->setProperty("sellingTitle", QString::fromLatin1(title));
        column->addWidget(label);
    }
}

void tickets(QWidget* page, QVBoxLayout* column) {
    auto* bar = new _TicketBar({}, page);
    bar->setTickets({PosTicket{QStringLiteral("Commande 1"), {}, {}, {}, {}, {}, {}}}, 0);
    column->addWidget(bar);
}

void search(QWidget* page, QVBoxLayout* column) {
    auto* field = new QLineEdit(page);
    field->setPlaceholderText(QStringLiteral("Rechercher un produit…"));
    field->addAction(materialQIcon(pos_icons::search, AppColors::textMuted(), 18),
                     QLineEdit::LeadingPosition);
    column->addWidget(field);
}

// The low-stock strip, with its icon.
void lowStock(QWidget* page, QVBoxLayout* column) {
    auto* strip = new QFrame(page);
    strip->setObjectName(QStringLiteral("stockFaible"));
    auto* row = new QHBoxLayout(strip);
    row->addWidget(new IconLabel(pos_icons::warning, 16, &AppColorsData::warning, strip));
    auto* text = new OneLineLabel(strip);
    text->setObjectName(QStringLiteral("stockFaibleTexte"));
    text->setFullText(
        QStringLiteral("Stock faible : ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789"));
    row->addWidget(text);
    column->addWidget(strip);
}

void chips(QWidget* page, QVBoxLayout* column) {
    for (CategorieProduit c : pos_models::enumValues<CategorieProduit>()) {
        auto* chip = new QPushButton(page);
        chip->setProperty("catChip", QStringLiteral("off"));
        setCategorieChip(chip, c, pos_models::posCategorieLabel({}, c));
        column->addWidget(chip);
    }
}

// A grid of `count` sample tiles from the `first`, as wide as beside the cart: its
// tiles' backgrounds are drawn at their size. Names short enough to be drawn whole,
// holding the letters products are named with, and prices and stock figures holding
// every digit: their glyphs are then drawn already. Tiles of every kind: in stock,
// out of stock, low on stock.
void tiles(QWidget* page, QVBoxLayout* column, int first, int count) {
    struct Tile {
        const char* name;
        double prix;
        std::optional<int> stock;
    };
    static const Tile samples[] = {{"ABCDEFGHIJKLM", 1500, std::nullopt},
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
    const QList<CategorieProduit> categories = pos_models::enumValues<CategorieProduit>();
    QList<Produit> sample;
    for (int at = first; at < first + count && at < int(std::size(samples)); ++at)
        sample.append(Produit{QStringLiteral("echantillon-%1").arg(at), QString::fromUtf8(samples[at].name),
                              categories[at % categories.size()], samples[at].prix, samples[at].stock,
                              std::nullopt});
    auto* row = new QHBoxLayout;
    auto* grid = new ProduitGrid([](const QString&) { return 0; }, page);
    grid->setProduits(sample);
    row->addWidget(grid, 1);
    auto* cart = new QWidget(page);
    cart->setFixedWidth(_PanierPanel::kWidth);
    row->addWidget(cart);
    column->addLayout(row, 1);
}

void emptyCart(QWidget* page, QVBoxLayout* column) {
    auto* panel = new _PanierPanel(page);
    panel->setInputs({});
    column->addWidget(panel, 0, Qt::AlignRight);
}

struct Part {
    std::function<void(QWidget* page, QVBoxLayout* column)> make;
    // Drawn as high as the window, as the grid shows its tiles; the others as high as they need.
    bool windowHigh = false;
};

// A tile or two a part: each first drawing of a glyph or font costs its share.
const std::vector<Part>& parts() {
    static const std::vector<Part> all = [] {
        std::vector<Part> list{{appBar}, {titles}, {tickets}, {search}, {lowStock}, {chips}};
        for (const auto& [first, count] : {std::pair{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 5}})
            list.push_back({[first = first, count = count](QWidget* page, QVBoxLayout* column) {
                                tiles(page, column, first, count);
                            },
                            true});
        list.push_back({emptyCart});
        return list;
    }();
    return all;
}

// Draws part `index`, then leaves the next one to the next turn of the event loop.
void drawPart(const QPointer<QWidget>& window, std::size_t index) {
    if (!window)
        return;
    {
        // A child of the window, never on screen: it takes the window's style and fonts.
        QWidget page(window);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        useSellingStyle(&page);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        const Part& part = parts()[index];
        part.make(&page, column);
        const QSize room = window->size().expandedTo(QSize(900, 600));
        page.resize(room.width(), part.windowHigh ? room.height() : page.sizeHint().height());
        QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
        page.render(&image);
    }
    if (index + 1 == parts().size()) {
        finished() = true;
        return;
    }
    QTimer::singleShot(0, window, [window, index] { drawPart(window, index + 1); });
}

} // namespace

void warmUp(QWidget* window) {
    static bool started = false;
    if (started || !window)
        return;
    started = true;
    drawPart(window, 0);
}

bool warmedUp() {
    return finished();
}

} // namespace pos_selling
