/*
 * Shows the products of one space as painted tiles and lets the user create, edit and delete them.
 * The list comes from menuProduitsProvider, keyed by the space's id, and its binding hands each
 * value to show(), which fills the model or puts up the error. Writes go through MenuApi and then
 * invalidate that provider, so the rows change by a reload and are not patched here. openMenu
 * leads from a row to _showForm or _confirmDelete, and both work on their own copy of the record,
 * whatever the list does meanwhile.
 */
#include "features/commande_table/catalogue/menu_catalogue_screen.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/commande_table/catalogue/catalogue_icons.h"
#include "features/commande_table/catalogue/menu_produit.h"
#include "features/commande_table/catalogue/produit_form.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/stored_figure.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/floating_button.h"
#include "ui/widgets/remote_pictures.h"
#include "ui/widgets/snack_bar.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace icons = catalogue_icons;

namespace menu_catalogue {

namespace {

constexpr int kThumb = 56;
constexpr int kTilePad = 12;

// The category caption: its emoji and label, or a space and the raw key.
QString categorieCaption(const QString& key) {
    // A key outside the table is still shown as stored: "pizza" gives " pizza" here and the box
    // emoji in categorieEmoji.
    if (const MenuCategorie* c = categorieOf(key))
        return c->emoji + u' ' + c->label;
    return u' ' + key;
}

QString categorieEmoji(const QString& key) {
    const MenuCategorie* c = categorieOf(key);
    return c ? c->emoji : u"📦"_s;
}

// Built outside the coroutine: GCC 12 mishandles braced temporaries across a suspension.
MenuApi::ProduitCreation creationOf(const QString& espaceId, const QJsonObject& payload) {
    // The payload's keys are read one by one with a fallback for each: without "disponible" the
    // product is available, without a text "typeArticle" it is "VENTE", and without a number in
    // "prix" it costs 0.
    MenuApi::ProduitCreation produit;
    produit.espaceId = espaceId;
    produit.nom = payload.value("nom"_L1).toString();
    if (const QJsonValue d = payload.value("description"_L1); d.isString() && !d.toString().isEmpty())
        produit.description = d.toString();
    produit.categorie = payload.value("categorie"_L1).toString();
    for (const QJsonValue& image : payload.value("images"_L1).toArray())
        produit.images.append(image.toString());
    produit.disponible = payload.value("disponible"_L1).toBool(true);
    produit.prix = payload.value("prix"_L1).toDouble();
    produit.options = payload.value("options"_L1).toArray();
    const QJsonValue type = payload.value("typeArticle"_L1);
    produit.typeArticle = type.isString() ? type.toString() : u"VENTE"_s;
    // wholeOf drops decimals, so 1500.9 becomes 1500. A missing "caution" turns into 0, whereas
    // "stock" is passed on as the optional itself, which keeps "no stock figure" distinct from a
    // stock of 0.
    produit.caution = wholeOf(payload.value("caution"_L1)).value_or(0);
    produit.stock = wholeOf(payload.value("stock"_L1));
    return produit;
}

// Update and delete both take their id from here. The throw happens while the arguments are being
// prepared, so no request is sent for a record without a text "id".
QString requireId(const QJsonObject& produit) {
    const std::optional<QString> id = produitId(produit);
    if (!id)
        throw FormatError(u"Produit sans identifiant"_s);
    return *id;
}

} // namespace

// 56 + 2 × 12 = 80 pixels high whatever the font; paint() centres its two text lines in that
// height.
QSize _ProduitTile::size(const QFont&) const {
    return {320, kThumb + 2 * kTilePad};
}

// Lays the tile out from both edges inwards: thumbnail at the left, menu and price at the right,
// and the name column takes what remains. In a 320 pixel box starting at 0, the menu starts at
// 279, a price at its widest (106) starts at 165, the text starts at 80, and 75 pixels are left
// for it.
void _ProduitTile::paint(RowCanvas& canvas, const QJsonObject& produit) const {
    const AppColorsData& c = canvas.colors();
    const QFont& base = canvas.view().font();
    const QRect box = canvas.rect();
    const RowCanvas::State& state = canvas.state();
    // Focus is tested before hover, so a tile that has both gets the full gold outline.
    canvas.panel(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 12, c.card,
                 state.focused   ? c.gold
                 : state.hovered ? withAlpha(c.gold, 0.5)
                                 : c.border);

    // Thumbnail: the first photo, a plain box while it loads, a broken image
    // when it cannot be read; without photos, the category's emoji.
    const QRect thumb(box.left() + kTilePad, box.top() + kTilePad, kThumb, kThumb);
    const QString categorie = produitCategorie(produit);
    const QStringList images = produitImages(produit);
    canvas.panel(thumb, 8, c.surface);
    if (!images.isEmpty()) {
        const QString& address = images.first();
        const auto* list = qobject_cast<const QAbstractScrollArea*>(&canvas.view());
        // Painting is what asks for the photo, so a tile that is not painted requests nothing. The
        // viewport goes with the request, or null when the view is not a scroll area.
        m_pictures->request(address, list ? list->viewport() : nullptr);
        const QPixmap picture = m_pictures->filled(address, thumb.size());
        if (!picture.isNull()) {
            QPainter& painter = canvas.painter();
            // The rounded clip must be undone by restore(), or the price and texts drawn after it
            // would be cut to the thumbnail.
            painter.save();
            QPainterPath clip;
            clip.addRoundedRect(thumb, 8, 8);
            painter.setClipPath(clip);
            painter.drawPixmap(thumb.topLeft(), picture);
            painter.restore();
        } else if (m_pictures->state(address) == RemotePictures::State::Failed) {
            canvas.icon("imageCassee", thumb, icons::brokenImage, 24, c.textMuted);
        }
    } else {
        canvas.picture("emoji", thumb, categorieEmoji(categorie), RowCanvas::font(base, 26, QFont::Normal),
                       c.textPrimary);
    }

    // The "more" menu, then the price at the right.
    const QRect menu(box.right() - kTilePad - 28, box.center().y() - 14, 28, 28);
    // openMenu looks up this part by its name "menu" to place the popup, so the two names must
    // stay the same.
    canvas.icon("menu", menu, icons::moreVert, 20, c.textMuted);
    const QFont priceFont = RowCanvas::font(base, 14, QFont::Bold);
    // As stored: a price with decimals or written as text is not shown as another figure.
    const QString prix = stored::fcfaText(produit.value("prix"_L1));
    // Capped at a third of the tile, so that a long stored price cannot take all the room of the
    // name.
    const int priceWidth = std::min(RowCanvas::textWidth(priceFont, prix), box.width() / 3);
    const QRect price(menu.left() - 8 - priceWidth, box.top(), priceWidth, box.height());
    canvas.text("prix", price, prix, priceFont, c.textPrimary, Qt::AlignRight | Qt::AlignVCenter);

    // Name, then the category caption and the availability badge.
    const int x = thumb.right() + 1 + kTilePad;
    const int w = std::max(0, price.left() - 10 - x);
    const QFont nameFont = RowCanvas::font(base, 15, QFont::Bold);
    const QFont small = RowCanvas::font(base, TextStyle::BodySmall);
    const int nh = QFontMetrics(nameFont).height();
    const int sh = QFontMetrics(small).height();
    const int top = box.center().y() - (nh + 4 + sh) / 2;
    const QJsonValue nom = produit.value("nom"_L1);
    // Only an absent or null name gets the dash; a name stored as an empty text stays empty.
    const QString name = nom.isUndefined() || nom.isNull() ? u"—"_s : produitText(produit, u"nom"_s);
    canvas.text("nom", QRect(x, top, w, nh), RowCanvas::oneLine(name), nameFont, c.textPrimary);
    const QString badge = u"Indisponible"_s;
    const QFont badgeFont = RowCanvas::font(base, 11, QFont::DemiBold);
    // A width of 0 also means "no badge" below. The extra 14 pixels are the 7 on each side that
    // the pill's text is inset by.
    const int badgeWidth = produitDisponible(produit) ? 0 : RowCanvas::textWidth(badgeFont, badge) + 14;
    const QRect caption =
        canvas.text("categorie", QRect(x, top + nh + 4, std::max(0, w - badgeWidth - 8), sh),
                    RowCanvas::oneLine(categorieCaption(categorie)), small, c.textMuted);
    if (badgeWidth > 0) {
        // The pill follows the rectangle returned for the caption, or the column's start when that
        // is empty, and it is cut at the column's right edge. With x = 80, w = 75 and a badge of
        // 80, the caption gets no width; if its rectangle is empty, the pill starts at 88 and
        // keeps 155 - 88 = 67 pixels.
        const int bx = (caption.isEmpty() ? x : caption.right() + 1) + 8;
        const QRect pill(bx, top + nh + 4 + (sh - 18) / 2, std::min(badgeWidth, std::max(0, x + w - bx)), 18);
        canvas.panel(pill, 9, withAlpha(c.warning, 0.15));
        canvas.text("indisponible", pill.adjusted(7, 0, -7, 0), badge, badgeFont, c.warning, Qt::AlignCenter);
    }
}

} // namespace menu_catalogue

using menu_catalogue::_ProduitForm;
using menu_catalogue::_ProduitTile;

MenuCatalogueScreen::MenuCatalogueScreen(QString espaceId, QString nom, QWidget* parent)
    : QWidget(parent), m_espaceId(std::move(espaceId)), m_nom(std::move(nom)),
      m_list(
          new RecordList<QJsonObject>(std::make_unique<_ProduitTile>(std::make_shared<RemotePictures>()))) {
    setObjectName(u"MenuCatalogueScreen"_s);
    // Reads the member, because the `nom` parameter has already been moved from.
    const QString title = u"Menu — "_s + isolated(m_nom);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(title, this);
    // A desktop has no pull-to-refresh: the refresh action and F5 stand in.
    QToolButton* refresh = iconToolButton(icons::refresh, u"Actualiser"_s, u"actualiser"_s, bar);
    connect(refresh, &QToolButton::clicked, this, &MenuCatalogueScreen::reload);
    bar->addAction(refresh);
    layout->addWidget(bar);
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, &MenuCatalogueScreen::reload);

    m_list->setObjectName(u"produits"_s);
    m_list->setRowGap(8);
    m_list->setPadding(QMargins(16, 12, 16, 100)); // the last tile clears the floating button
    m_list->setMaxRowWidth(760);
    m_list->model().setText([](const QJsonObject& p) { return menu_catalogue::produitText(p, u"nom"_s); });
    // Activating a row opens its menu and not the form. The returned pointer can be dropped, as
    // the menu deletes itself when it closes.
    connect(m_list, &ListView::rowActivated, this, [this](int row) { openMenu(row); });
    m_states = new AsyncStateView(m_list, this);
    auto* empty = new QWidget;
    auto* emptyCol = new QVBoxLayout(empty);
    emptyCol->addStretch();
    for (const QString& line : {u"Aucun produit."_s, u"Appuyez sur + pour créer votre carte."_s}) {
        QLabel* label = textLabel(line, TextStyle::BodyMuted, empty);
        label->setAlignment(Qt::AlignCenter);
        emptyCol->addWidget(label);
    }
    emptyCol->addStretch();
    empty->setObjectName(u"aucunProduit"_s);
    m_states->setEmptyWidget(empty);
    setStyleProperty(m_states->errorView()->retryButton(), "variant", u"text"_s);
    connect(m_states, &AsyncStateView::retry, this, &MenuCatalogueScreen::reload);
    layout->addWidget(m_states, 1);

    auto* fab = new FloatingButton(icons::add, u"Ajouter"_s, u"ajouter"_s, this);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited.
    connect(fab, &QPushButton::clicked, this, [this] { _showForm(std::nullopt); });

    // Bound last, because show() uses both m_list and m_states and they must exist before a value
    // arrives.
    m_produits.bind(
        this, menuProduitsProvider, [this] { return m_espaceId; },
        [this](const AsyncValue<QList<QJsonObject>>& value) { show(value); });
}

// Only marks the provider's value as stale; the new list comes back through the binding to show(),
// which is why this can be const.
void MenuCatalogueScreen::reload() const {
    providers().invalidate(menuProduitsProvider(m_espaceId));
}

// An error returns early and leaves the model's records as they were. For data, the model is
// filled before follow() runs, so the list already holds the new rows when the view switches to
// it. While loading, the records are not touched.
void MenuCatalogueScreen::show(const AsyncValue<QList<QJsonObject>>& value) {
    if (value.display() == AsyncDisplay::Error) {
        m_states->showError(u"Erreur de chargement.\n"_s + commande::failureText(value.error()));
        return;
    }
    if (value.display() == AsyncDisplay::Data)
        m_list->model().setRecords(value.value());
    m_states->follow<QList<QJsonObject>>(
        value, [](const QList<QJsonObject>& produits) { return produits.isEmpty(); });
}

QMenu* MenuCatalogueScreen::openMenu(int row) {
    if (row < 0 || row >= m_list->count())
        return nullptr;
    // A copy, captured by value in both actions: if the list reloads while the menu is open, the
    // choice still applies to this product and not to whichever now sits at that row.
    const QJsonObject produit = m_list->record(row);
    const AppColorsData c = AppColors::of(this);
    auto* menu = new QMenu(this);
    menu->setObjectName(u"menuProduit"_s);
    // The menu is destroyed once closed, so a caller must not keep the returned pointer beyond
    // that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* edit = menu->addAction(materialQIcon(icons::edit, c.textMuted, 18), u"Modifier"_s);
    edit->setData(u"edit"_s);
    connect(edit, &QAction::triggered, this, [this, produit] { _showForm(produit); });
    QAction* remove = menu->addAction(materialQIcon(icons::deleteIcon, c.error, 18), u"Supprimer"_s);
    remove->setData(u"delete"_s);
    connect(remove, &QAction::triggered, this, [this, produit] { _confirmDelete(produit); });
    // Falls back to the whole row when the "menu" part has no valid painted rectangle.
    const QRect box = m_list->paintedRow(row).value(u"menu"_s).rect;
    const QRect r = box.isValid() ? box : m_list->rowRect(row);
    // The rectangles are in viewport coordinates while popup() wants global ones. popup() does not
    // block, so the menu is returned while still open.
    menu->popup(m_list->viewport()->mapToGlobal(QPoint(r.left(), r.bottom())));
    return menu;
}

QCoro::Task<> MenuCatalogueScreen::_showForm(std::optional<QJsonObject> produit) {
    const QString espaceId = m_espaceId;
    // Copied before `produit` is moved into the form. Inside the submit function, its presence
    // decides between update and creation.
    const std::optional<QJsonObject> record = produit;
    // The submit function captures the id and the record, not the screen, so it reads none of the
    // screen's members.
    auto* form =
        new _ProduitForm(std::move(produit), [espaceId, record](QJsonObject payload) -> QCoro::Task<> {
            MenuApi api = providers().read(menuApiProvider);
            if (record) {
                // An update sends the form's payload as it is; a creation goes through creationOf
                // and its fallbacks.
                co_await api.updateProduit(menu_catalogue::requireId(*record), payload);
            } else {
                co_await api.createProduit(menu_catalogue::creationOf(espaceId, payload));
            }
            // Reached only when the call succeeded: an exception from it leaves the function first
            // and the list is not reloaded.
            providers().invalidate(menuProduitsProvider(espaceId));
        });
    co_await form->openAsSheet();
}

QCoro::Task<> MenuCatalogueScreen::_confirmDelete(QJsonObject produit) {
    // The screen may be destroyed while the dialog or the request is awaited. This pointer then
    // becomes null, and the space's id is copied so that the end of the function needs no member.
    QPointer<MenuCatalogueScreen> self(this);
    const QString espaceId = m_espaceId;
    auto* dialog = new SheetScaffold(u"Supprimer ce produit ?"_s);
    dialog->setObjectName(u"confirmerSuppression"_s);
    dialog->column()->addWidget(
        textLabel(menu_catalogue::produitText(produit, u"nom"_s), TextStyle::BodyMedium));
    QPushButton* annuler = dialog->addAction(u"Annuler"_s);
    annuler->setObjectName(u"annuler"_s);
    connect(annuler, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    QPushButton* supprimer = dialog->addAction(u"Supprimer"_s, u"danger"_s);
    supprimer->setObjectName(u"supprimer"_s);
    connect(supprimer, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    const QVariant answer = co_await dialog->openAsDialog();
    // Only the "Supprimer" button closes with true; an answer without a value also reads as false
    // and deletes nothing.
    if (!answer.toBool())
        co_return;
    try {
        // Inside the try, so that a record without an id is reported in the snack bar like a
        // failed request.
        const QString id = menu_catalogue::requireId(produit);
        MenuApi api = providers().read(menuApiProvider);
        co_await api.deleteProduit(id);
    } catch (...) {
        // After the wait, a failure is reported only if the screen still exists and is visible;
        // otherwise it ends silently.
        if (self && self->isVisible())
            showSnackBar(commande::failureLine(u"Échec de la suppression"_s, std::current_exception()),
                         SnackKind::Neutral, kSnackDuration, self);
        co_return;
    }
    providers().invalidate(menuProduitsProvider(espaceId));
}
