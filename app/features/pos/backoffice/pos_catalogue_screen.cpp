#include "features/pos/backoffice/pos_catalogue_screen.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/format/stored_amount.h"
#include "core/services/network_image.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "features/pos/backoffice/backoffice_icons.h"
#include "features/pos/backoffice/backoffice_page.h"
#include "features/pos/pos_storage.h"
#include "features/pos/selling/pos_screen.h"
#include "features/pos/stock_sync.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace icons = backoffice_icons;

namespace {

const QString kEspacesPath = u"/event/espaces"_s;
const QString kImportPath = u"/event/pos/produits/import-menu"_s;

void restyleCatalogue(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
}

// The stock level's colour role and text; none when the stock is not tracked.
struct StockLook {
    QColor dot;
    QString text;
    QColor textColour;
    QColor border;
};

std::optional<StockLook> stockLook(const Produit& p, const AppColorsData& c) {
    if (!p.stock)
        return std::nullopt;
    const int stock = *p.stock;
    if (stock <= 0)
        return StockLook{c.error, u"Rupture"_s, c.error, withAlpha(c.error, 0.4)};
    const QString text = u"Stock: "_s + QString::number(stock);
    if (stock < 10)
        return StockLook{c.warning, text, c.warning, withAlpha(c.warning, 0.4)};
    return StockLook{c.success, text, c.textMuted, c.border};
}

// Whether the screen that started a request is still shown.
bool catalogueShown(const QPointer<PosCatalogueScreen>& screen) {
    return screen && screen->isVisible();
}

void echec(const QPointer<PosCatalogueScreen>& screen, const QString& text) {
    if (catalogueShown(screen))
        showSnackBar(text, SnackKind::Error, kSnackDuration, screen);
}

// Neither a write whose outcome is unknown nor a request given up at a session
// boundary failed for want of a connection: the one mapping says what became of
// it (nothing once the session has ended), never this screen's "impossible".
void echec(const QPointer<PosCatalogueScreen>& screen, const QString& text, const std::exception_ptr& error) {
    echec(screen, failedOutright(error) ? text : userMessage(error));
}

// A request given up as its session was set aside, before anything was recorded: said as such,
// never as a failed connection; nothing once that session has ended.
void direAbandonnee(const QPointer<PosCatalogueScreen>& screen) {
    const QString text = userMessage(std::make_exception_ptr(SessionMovedException(false)));
    if (!text.isEmpty())
        echec(screen, text);
}

// A stock, or a quantity added to it: a whole number no larger than a product's stock holds.
AmountRule stockRule() {
    return {.maximum = pos_models::kStockMax, .money = false};
}

// Built outside the coroutines: GCC 12 mishandles braced temporaries across a suspension.
// The backend keeps the fields a PATCH leaves out: only the fields changed in the form go,
// so that what other devices changed while the form was open (their sales' stock, a price)
// stays.
QJsonObject editBody(const Produit& p, _ProduitForm::Champs changes) {
    using Champ = _ProduitForm::Champ;
    QJsonObject body;
    if (changes.testFlag(Champ::Nom))
        body.insert(u"nom"_s, p.nom);
    if (changes.testFlag(Champ::Categorie))
        body.insert(u"categorie"_s, pos_models::enumName(p.categorie));
    if (changes.testFlag(Champ::Prix))
        body.insert(u"prix"_s, p.prix);
    if (changes.testFlag(Champ::Photo))
        body.insert(u"imageUrl"_s, p.imageUrl ? QJsonValue(*p.imageUrl) : QJsonValue(QJsonValue::Null));
    if (changes.testFlag(Champ::Stock))
        body.insert(u"stock"_s, p.stock ? QJsonValue(*p.stock) : QJsonValue(QJsonValue::Null));
    return body;
}

// The product of that id in a list read from the backend.
std::optional<Produit> produitOf(const QList<Produit>& produits, const QString& id) {
    for (const Produit& p : produits)
        if (p.id == id)
            return p;
    return std::nullopt;
}

// An action confirmed on the catalogue belongs to the session it was confirmed in: its reads, its
// write and the list read again after it go under that session or not at all. Once the session is
// set aside ("Voir comme" starting or stopping, a sign-out, a sign-in) the list is not read again:
// it would show another's products.
void relireSous(const Cancellation& session, const QString& caisseId) {
    if (!session.isCancelled())
        providers().invalidate(produitsCaisseProvider(caisseId));
}

QJsonObject importBody(const QJsonObject& espace, const QString& caisseId) {
    return {{u"espaceId"_s, espace.value(u"id"_s)}, {u"caisseId"_s, caisseId}};
}

QString importedCount(const QJsonValue& v) {
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 16);
    if (v.isString())
        return v.toString();
    if (v.isUndefined() || v.isNull())
        return u"0"_s;
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

QPushButton* categorieChip(CategorieProduit c, QWidget* parent) {
    auto* chip = new QPushButton(pos_models::categorieIcone(c) + u' ' + pos_models::enumLabel(c), parent);
    chip->setObjectName(u"cat_"_s + pos_models::enumName(c));
    chip->setProperty("toggleChip", u"off"_s);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

QImage cropped(const QImage& image, const QSize& size) {
    return image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
        .copy(QRect(QPoint(0, 0), size));
}

} // namespace

// ---- tiles

QSize ProduitTilePainter::size(const QFont&) const {
    return {320, 42 + 2 * 12};
}

void ProduitTilePainter::paint(RowCanvas& canvas, const Produit& p) const {
    const AppColorsData& c = canvas.colors();
    const QFont& base = canvas.view().font();
    const QRect box = canvas.rect();
    const std::optional<StockLook> stock = stockLook(p, c);
    canvas.panel(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 12, c.card, stock ? stock->border : c.border);

    const QRect thumb(box.left() + 12, box.top() + 12, 42, 42);
    const QPixmap photo = m_photos->tile(p, thumb.size());
    if (!photo.isNull()) {
        QPainter& painter = canvas.painter();
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(thumb, 8, 8);
        painter.setClipPath(clip);
        painter.drawPixmap(thumb, photo);
        painter.restore();
    } else {
        canvas.panel(thumb, 8, c.surface);
        canvas.picture("emoji", thumb, pos_models::categorieIcone(p.categorie),
                       RowCanvas::font(base, 20, QFont::Normal), c.textPrimary);
    }

    const QRect menu(box.right() - 12 - 28, box.center().y() - 14, 28, 28);
    canvas.icon("menu", menu, icons::moreVert, 20, c.textMuted);
    const QFont priceFont = RowCanvas::font(base, 14, QFont::Bold);
    const QString prix = fcfaAsStored(p.prix);
    const int pw = RowCanvas::textWidth(priceFont, prix);
    const QRect price(menu.left() - 8 - pw, box.top(), pw, box.height());
    canvas.text("prix", price, prix, priceFont, c.gold, Qt::AlignRight | Qt::AlignVCenter);

    const int x = thumb.right() + 12;
    const int w = std::max(0, price.left() - 10 - x);
    const QFont nameFont = RowCanvas::font(base, TextStyle::TitleSmall);
    const QFont small = RowCanvas::font(base, TextStyle::BodySmall);
    const int nh = QFontMetrics(nameFont).height(), sh = QFontMetrics(small).height();
    const int top = box.center().y() - (nh + 2 + sh) / 2;
    canvas.text("nom", QRect(x, top, w, nh), RowCanvas::oneLine(p.nom), nameFont, c.textPrimary);
    const QRect cat = canvas.text("categorie", QRect(x, top + nh + 2, w, sh),
                                  pos_models::enumLabel(p.categorie), small, c.textMuted);
    if (stock) {
        const int dx = cat.right() + 8;
        canvas.panel(QRectF(dx, top + nh + 2 + sh / 2.0 - 3, 6, 6), 3, stock->dot);
        canvas.text("stock", QRect(dx + 10, top + nh + 2, std::max(0, x + w - dx - 10), sh), stock->text,
                    small, stock->textColour);
    }
}

// ---- the form

_ProduitForm::_ProduitForm(std::optional<Produit> produit, Save save, QWidget* parent)
    : SheetScaffold(produit ? u"Modifier"_s : u"Nouveau produit"_s, parent), m_produit(std::move(produit)),
      m_save(std::move(save)) {
    setObjectName(u"_ProduitForm"_s);
    QVBoxLayout* col = column();

    m_photoButton = new QToolButton(this);
    m_photoButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_photoButton->setObjectName(u"photo"_s);
    m_photoButton->setFixedSize(100, 100);
    m_photoButton->setIconSize(QSize(100, 100));
    m_photoButton->setCursor(Qt::PointingHandCursor);
    m_photoButton->setProperty("photoSquare", true);
    connect(m_photoButton, &QToolButton::clicked, this, &_ProduitForm::_choisirPhoto);
    auto* photoRow = new QHBoxLayout;
    photoRow->addStretch();
    photoRow->addWidget(m_photoButton);
    photoRow->addStretch();
    col->addLayout(photoRow);
    m_ring = new ProgressRing(24, 2.5, QColor(), m_photoButton);
    m_ring->move(38, 38);
    m_ring->hide();
    m_retirer = new QPushButton(materialQIcon(icons::deleteIcon, AppColors::of(this).error, 16),
                                u"Retirer la photo"_s, this);
    m_retirer->setObjectName(u"retirerPhoto"_s);
    m_retirer->setProperty("variant", u"text"_s);
    m_retirer->setProperty("danger", true);
    connect(m_retirer, &QPushButton::clicked, this, [this] {
        m_photo.reset();
        showPhoto();
        refresh();
    });
    auto* retirerRow = new QHBoxLayout;
    retirerRow->addStretch();
    retirerRow->addWidget(m_retirer);
    retirerRow->addStretch();
    col->addLayout(retirerRow);

    _nomCtrl = iconLineEdit(u"nom"_s, icons::label);
    col->addWidget(new CaptionedField(u"Nom *"_s, _nomCtrl));

    auto* chipsRow = new QHBoxLayout;
    chipsRow->setSpacing(6);
    for (CategorieProduit c : pos_models::enumValues<CategorieProduit>()) {
        QPushButton* chip = categorieChip(c, this);
        connect(chip, &QPushButton::clicked, this, [this, c] { choisirCategorie(c); });
        chipsRow->addWidget(chip);
        m_chips.append(chip);
    }
    chipsRow->addStretch();
    auto* chipsHost = new QWidget(this);
    chipsHost->setLayout(chipsRow);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    col->addWidget(chipsHost);

    _prixCtrl = new QLineEdit(this);
    _prixCtrl->setObjectName(u"prix"_s);
    acceptAmount(_prixCtrl);
    _stockCtrl = new QLineEdit(this);
    _stockCtrl->setObjectName(u"stock"_s);
    acceptAmount(_stockCtrl, stockRule());
    auto* numbers = new QHBoxLayout;
    // Top-aligned: a refusal under one field leaves the other where it was.
    numbers->addWidget(new CaptionedField(u"Prix (FCFA) *"_s, _prixCtrl), 2, Qt::AlignTop);
    numbers->addWidget(new CaptionedField(u"Stock"_s, _stockCtrl), 1, Qt::AlignTop);
    col->addLayout(numbers);

    m_valider = new BusyButton(m_produit ? u"Enregistrer"_s : u"Ajouter"_s, u"valider"_s,
                               materialQIcon(icons::save, Qt::white, 18));
    m_valider->setMinimumHeight(48);
    connect(m_valider, &QPushButton::clicked, this, &_ProduitForm::_save);
    col->addWidget(m_valider);

    if (m_produit) {
        _nomCtrl->setText(m_produit->nom);
        m_nomShown = _nomCtrl->text();
        // As stored, centimes and all: saved unchanged, it is not sent.
        showStoredAmount(_prixCtrl, m_produit->prix);
        if (m_produit->stock)
            _stockCtrl->setText(QString::number(*m_produit->stock));
        m_stockShown = _stockCtrl->text();
        _cat = m_produit->categorie;
        m_photo = m_produit->imageUrl;
    }
    connect(_nomCtrl, &QLineEdit::textChanged, this, &_ProduitForm::refresh);
    connect(_prixCtrl, &QLineEdit::textChanged, this, &_ProduitForm::refresh);
    connect(_stockCtrl, &QLineEdit::textChanged, this, &_ProduitForm::refresh);
    showPhoto();
    refresh();
}

bool _ProduitForm::stockTyped() const {
    return !m_produit || _stockCtrl->text() != m_stockShown;
}

_ProduitForm::Champs _ProduitForm::changes() const {
    if (!m_produit)
        return {Champ::Nom, Champ::Categorie, Champ::Prix, Champ::Stock, Champ::Photo};
    Champs changed;
    // Compared as shown: a name the field could not hold whole (too long, a line break) and left
    // alone is not sent back cut.
    changed.setFlag(Champ::Nom, _nomCtrl->text().trimmed() != m_nomShown.trimmed());
    changed.setFlag(Champ::Categorie, _cat != m_produit->categorie);
    changed.setFlag(Champ::Prix, amountFigureIn(_prixCtrl) != m_produit->prix);
    changed.setFlag(Champ::Stock, stockTyped());
    changed.setFlag(Champ::Photo, m_photo != m_produit->imageUrl);
    return changed;
}

bool _ProduitForm::canSave() const {
    // A price refused by the amount rule is said under it and saves nothing.
    // So is a stock past what a product holds (blank: not tracked).
    return !_nomCtrl->text().trimmed().isEmpty() && amountFigureIn(_prixCtrl).has_value() &&
           inputRefusal(_prixCtrl).isEmpty() && amountIn(_stockCtrl).refusal.isEmpty();
}

void _ProduitForm::choisirCategorie(CategorieProduit categorie) {
    _cat = categorie;
    refresh();
}

void _ProduitForm::refresh() {
    const QList<CategorieProduit> cats = pos_models::enumValues<CategorieProduit>();
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool chosen = cats[i] == _cat;
        m_chips[i]->setProperty("toggleChip", chosen ? u"accent"_s : u"off"_s);
        QFont f = m_chips[i]->font();
        f.setBold(chosen);
        m_chips[i]->setFont(f);
        restyleCatalogue(m_chips[i]);
    }
    m_valider->setEnabled(canSave() && !m_saving);
    m_retirer->setVisible(m_photo.has_value());
    m_retirer->setEnabled(!m_uploading);
    m_ring->setVisible(m_uploading);
}

void _ProduitForm::showPhoto() {
    const AppColorsData c = AppColors::of(this);
    if (m_uploading || !m_photo || m_photoImage.isNull()) {
        m_photoButton->setIcon(QIcon());
        m_photoButton->setText(m_uploading ? QString() : u"Photo"_s);
        if (!m_uploading)
            m_photoButton->setIcon(materialQIcon(icons::addPhoto, c.textMuted, 28));
        m_photoButton->setIconSize(QSize(28, 28));
    } else {
        m_photoButton->setText(QString());
        m_photoButton->setIcon(QIcon(QPixmap::fromImage(cropped(m_photoImage, QSize(100, 100)))));
        m_photoButton->setIconSize(QSize(100, 100));
    }
    if (!m_photo)
        return;
    // The photo at the address, when it reads; the placeholder otherwise.
    [](QPointer<_ProduitForm> self, QString address) -> QCoro::Task<> {
        const QImage image = co_await network_image::load(QUrl(address));
        if (!self || self->m_photo != address || self->m_photoImage.cacheKey() == image.cacheKey())
            co_return;
        self->m_photoImage = image;
        self->showPhoto();
    }(this, *m_photo);
}

void _ProduitForm::_choisirPhoto() {
    if (m_uploading)
        return;
    choisirPhoto();
}

QCoro::Task<> _ProduitForm::choisirPhoto() {
    QPointer<_ProduitForm> self(this);
    m_uploading = true;
    showPhoto();
    refresh();
    std::optional<QString> url;
    std::exception_ptr failure;
    // The service outlives a form closed during the upload; the late result is then dropped.
    const std::shared_ptr<ImageUploadService> upload = m_upload;
    try {
        url = co_await upload->pickAndUpload();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (url) {
        m_photo = url;
        m_photoImage = QImage();
    }
    if (failure)
        showSnackBar(u"Photo : "_s + errorMessage(failure), SnackKind::Error, kSnackDuration, this);
    m_uploading = false;
    showPhoto();
    refresh();
}

void _ProduitForm::_save() {
    if (!canSave() || m_saving)
        return;
    Produit p;
    if (m_produit)
        p.id = m_produit->id;
    p.nom = _nomCtrl->text().trimmed();
    p.categorie = _cat;
    p.prix = amountFigureIn(_prixCtrl).value_or(0);
    if (const std::optional<qint64> stock = amountIn(_stockCtrl).value)
        p.stock = int(*stock);
    p.imageUrl = m_photo;
    send(p, changes());
}

QCoro::Task<> _ProduitForm::send(Produit produit, Champs changes) {
    QPointer<_ProduitForm> self(this);
    m_saving = true;
    m_valider->setBusy(true);
    refresh();
    const Save save = m_save;
    bool ok = false;
    try {
        co_await save(produit, changes);
        ok = true;
    } catch (const std::exception&) {
        // The save action has told the user; the form keeps what was typed.
    }
    if (!self)
        co_return;
    m_saving = false;
    m_valider->setBusy(false);
    refresh();
    if (ok)
        close(true);
}

// ---- the screen

PosCatalogueScreen::PosCatalogueScreen(Caisse caisse, QWidget* parent)
    : QWidget(parent), m_caisse(std::move(caisse)) {
    setObjectName(u"PosCatalogueScreen"_s);
    AppBar* bar = backoffice_page::addBar(this, u"Catalogue — "_s + isolated(m_caisse.nom));
    QToolButton* import = iconToolButton(icons::download, u"Importer depuis un menu"_s, u"importer"_s, bar);
    connect(import, &QToolButton::clicked, this, &PosCatalogueScreen::_importFromMenu);
    bar->addAction(import);

    // The device's products the backend refused at the till's first read: the user sends them
    // again or drops them; nothing else ever does.
    auto* refus = new QFrame(this);
    refus->setObjectName(u"importRefuse"_s);
    m_importRefuse = refus;
    auto* refusColonne = new QVBoxLayout(refus);
    refusColonne->setContentsMargins(12, 8, 12, 8);
    m_importTexte = plainLabel({}, refus);
    m_importTexte->setObjectName(u"importRefuseTexte"_s);
    m_importTexte->setWordWrap(true);
    refusColonne->addWidget(m_importTexte);
    auto* refusBoutons = new QHBoxLayout;
    m_abandonner = new QPushButton(u"Abandonner"_s, refus);
    m_abandonner->setObjectName(u"abandonnerImport"_s);
    m_abandonner->setProperty("variant", u"text"_s);
    m_abandonner->setProperty("danger", true);
    connect(m_abandonner, &QPushButton::clicked, this, &PosCatalogueScreen::_abandonnerImport);
    m_reprendre = new BusyButton(u"Réessayer l'import"_s, u"reprendreImport"_s,
                                 materialQIcon(icons::refresh, Qt::white, 18));
    m_reprendre->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // beside its text, not across
    m_reprendre->setMinimumHeight(40);
    connect(m_reprendre, &QPushButton::clicked, this, &PosCatalogueScreen::_reprendreImport);
    refusBoutons->addStretch();
    refusBoutons->addWidget(m_abandonner);
    refusBoutons->addWidget(m_reprendre);
    refusColonne->addLayout(refusBoutons);
    refus->hide();
    layout()->addWidget(refus);

    m_list = new RecordList<Produit>(std::make_unique<ProduitTilePainter>(m_photos), this);
    m_list->setObjectName(u"produits"_s);
    m_list->setRowGap(8);
    m_list->setPadding(QMargins(16, 12, 16, 88)); // room for the floating button
    m_list->setMaxRowWidth(720);
    m_list->model().setText([](const Produit& p) { return p.nom; });
    connect(m_list, &ListView::rowActivated, this, [this](int row) {
        if (!m_list->clickedPart(row, {u"menu"_s}).isEmpty())
            openMenu(row);
    });
    m_states = new AsyncStateView(m_list, this);
    auto* vide = textLabel(u"Aucun produit.\nAppuyez sur + pour commencer."_s, TextStyle::BodyMedium);
    vide->setObjectName(u"aucunProduit"_s);
    vide->setProperty("muted", true);
    vide->setAlignment(Qt::AlignCenter);
    m_states->setEmptyWidget(vide);
    connect(m_states, &AsyncStateView::retry, this, &PosCatalogueScreen::reload);
    layout()->addWidget(m_states);

    m_fab = new QPushButton(materialQIcon(icons::add, Qt::white, 20), u"Ajouter"_s, this);
    m_fab->setObjectName(u"ajouter"_s);
    m_fab->setProperty("fab", true);
    m_fab->installEventFilter(this);
    connect(m_fab, &QPushButton::clicked, this, [this] { _showForm(std::nullopt); });

    // Read again on each visit: the selling screen keeps the list it read when
    // the till opened, and other devices' sales have changed the stock since.
    reload();
    m_binding.bind(
        this, produitsCaisseProvider, [this] { return m_caisse.id; },
        [this](const AsyncValue<QList<Produit>>& value) { show(value); });
}

void PosCatalogueScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
}

void PosCatalogueScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeFab();
}

bool PosCatalogueScreen::eventFilter(QObject* watched, QEvent* event) {
    // The style sheet's padding (and a theme change) give the button its size after it was placed.
    if (watched == m_fab && (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange ||
                             event->type() == QEvent::FontChange))
        QMetaObject::invokeMethod(this, &PosCatalogueScreen::placeFab, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void PosCatalogueScreen::placeFab() {
    m_fab->resize(m_fab->sizeHint());
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    m_fab->raise();
}

void PosCatalogueScreen::reload() const {
    providers().invalidate(produitsCaisseProvider(m_caisse.id));
}

void PosCatalogueScreen::show(const AsyncValue<QList<Produit>>& value) {
    // The till's read is what records a refused import.
    showImportRefuse();
    if (backoffice_page::showPending(m_states, value))
        return;
    m_list->model().setRecords(value.value());
    loadPhotos(value.value());
    if (value.value().isEmpty())
        m_states->showEmpty();
    else
        m_states->showContent();
}

void PosCatalogueScreen::loadPhotos(const QList<Produit>& produits) {
    // The emoji stands in until a picture arrives.
    m_photos->load(produits, m_list->viewport());
}

QMenu* PosCatalogueScreen::openMenu(int row) {
    if (row < 0 || row >= m_list->count())
        return nullptr;
    const Produit produit = m_list->record(row);
    const AppColorsData c = AppColors::of(this);
    auto* menu = new QMenu(this);
    menu->setObjectName(u"menuProduit"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(u"Modifier"_s), &QAction::triggered, this,
            [this, id = produit.id] { _modifier(id); });
    QAction* reappro = menu->addAction(materialQIcon(icons::add, c.success, 18), u"Réapprovisionner"_s);
    connect(reappro, &QAction::triggered, this, [this, produit] { _showReappro(produit); });
    QAction* supprimer = menu->addAction(materialQIcon(icons::deleteIcon, c.error, 18), u"Supprimer"_s);
    connect(supprimer, &QAction::triggered, this, [this, produit] { _supprimer(produit); });
    const QRect r = m_list->rowRect(row);
    menu->popup(m_list->viewport()->mapToGlobal(QPoint(r.right() - 40, r.center().y())));
    return menu;
}

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<> PosCatalogueScreen::_modifier(QString produitId) {
    QPointer<PosCatalogueScreen> self(this);
    const QString caisseId = m_caisse.id;
    std::optional<Produit> frais;
    try {
        const QList<Produit> produits = co_await pos_models::loadProduitsBackend(caisseId);
        frais = produitOf(produits, produitId);
    } catch (const SessionMovedException&) {
        // A read records nothing, wherever it was cut.
        direAbandonnee(self);
        co_return;
    } catch (const std::exception&) {
        echec(self, u"Lecture du produit impossible (connexion ?)"_s);
        co_return;
    }
    if (!self)
        co_return;
    if (!frais) {
        echec(self, u"Ce produit n'existe plus."_s);
        providers().invalidate(produitsCaisseProvider(caisseId));
        co_return;
    }
    _showForm(frais);
}

void PosCatalogueScreen::_showForm(std::optional<Produit> produit) {
    const QString caisseId = m_caisse.id;
    QPointer<PosCatalogueScreen> self(this);
    const bool creation = !produit;
    _ProduitForm::Save save = [self, caisseId, creation](Produit p,
                                                         _ProduitForm::Champs changes) -> QCoro::Task<> {
        // The write leaves at once: the client holds it to this session's generation.
        const Cancellation session = session::generationCancellation();
        try {
            if (creation) {
                co_await pos_models::createProduitBackend(caisseId, p);
            } else {
                const QJsonObject body = editBody(p, changes);
                // A typed stock takes its turn with the product's other stock writers (a sale's
                // sync, a restock): one whose read began before it ends reads again.
                std::optional<pos_models::TourStock> tour;
                if (changes.testFlag(_ProduitForm::Champ::Stock)) {
                    tour.emplace(p.id);
                    co_await tour->attendre();
                    // The session ended while the turn was awaited: nothing goes under another.
                    if (session.isCancelled())
                        throw SessionMovedException(false);
                }
                // Nothing changed: nothing to send; the list is read again all the same.
                if (!body.isEmpty())
                    co_await pos_models::updateProduitBackend(p.id, body, {}, {}, caisseId);
            }
        } catch (const std::exception&) {
            echec(self, u"Enregistrement impossible (connexion ?)"_s, std::current_exception());
            throw;
        }
        relireSous(session, caisseId);
    };
    auto* form = new _ProduitForm(std::move(produit), std::move(save));
    form->openAsSheet();
}

void PosCatalogueScreen::_showReappro(const Produit& produit) {
    reappro(produit);
}

namespace {

const QString kReapproIncertaine = u"Réappro incertaine : vérifiez le stock avant de recommencer"_s;

// A restock whose session was set aside before its outcome was known: uncertain after a switch;
// once that session has ended nothing is said, as for any request given up so.
void direIncertaine(const QPointer<PosCatalogueScreen>& self) {
    if (!userMessage(std::make_exception_ptr(SessionMovedException(true))).isEmpty())
        echec(self, kReapproIncertaine);
}

// Says what became of a restock whose write may have landed, its answer lost.
QCoro::Task<> direReapproPerdue(QPointer<PosCatalogueScreen> self, Cancellation session, QString caisseId,
                                QString produitId, qint64 ecrit) {
    // Read back under the session that sent the write, or not at all: another's products would
    // not hold it, and would say a restock that landed is gone. Nor is this session's catalogue
    // read again under another.
    if (session.isCancelled()) {
        direIncertaine(self);
        co_return;
    }
    // The write's answer was lost: the backend is read again, so that a restock that landed is not
    // added twice by a second try. Holding the value written, it landed; anything else (another
    // device's sale since, the read failing too) leaves it unknown, and the user is asked to look.
    std::optional<Produit> relu;
    bool lu = false;
    try {
        const QList<Produit> produits = co_await pos_models::loadProduitsSous(session, caisseId);
        relu = produitOf(produits, produitId);
        lu = true;
    } catch (const std::exception&) {
    }
    if (session.isCancelled()) {
        direIncertaine(self);
        co_return;
    }
    relireSous(session, caisseId);
    if (lu && !relu)
        echec(self, u"Ce produit n'existe plus."_s);
    else if (relu && relu->stock == ecrit) {
        if (catalogueShown(self))
            showSnackBar(u"Réappro enregistrée : stock "_s + QString::number(ecrit), SnackKind::Success,
                         kSnackDuration, self);
    } else
        echec(self, kReapproIncertaine);
}

// The restocks of one product on this device run one after another: each adds onto the stock it
// reads, and its read-back tells its own write from another restock's.
pos_models::Tour::Registre& reapprosEnCours() {
    static pos_models::Tour::Registre tours;
    return tours;
}

} // namespace

bool PosCatalogueScreen::_reapproEnCours(const QString& produitId) {
    return reapprosEnCours().contains(produitId);
}

QCoro::Task<> PosCatalogueScreen::reappro(Produit produit) {
    QPointer<PosCatalogueScreen> self(this);
    const QString caisseId = m_caisse.id;
    const int stock = produit.stock.value_or(0);
    auto* dialog = new SheetScaffold(u"Réapprovisionner"_s);
    dialog->setObjectName(u"reapproDialog"_s);
    // The product's name under the title, two lines at most: a long one never
    // pushes the field and the buttons off a low window.
    QLabel* nom = textLabel(QString(), TextStyle::TitleLarge, dialog);
    nom->setObjectName(u"nomProduit"_s);
    showInLines(nom, produit.nom, 2);
    dialog->column()->addWidget(nom);
    QLabel* actuel = textLabel(u"Stock actuel : "_s + QString::number(stock), TextStyle::BodyMedium, dialog);
    actuel->setObjectName(u"stockActuel"_s);
    actuel->setProperty("muted", true);
    dialog->column()->addWidget(actuel);
    auto* quantite = new QLineEdit(dialog);
    quantite->setObjectName(u"quantite"_s);
    acceptAmount(quantite, stockRule());
    auto* champ = new CaptionedField(u"Quantité à ajouter"_s, quantite, [quantite] {
        if (quantite->text().trimmed().isEmpty())
            return u"Indiquez la quantité à ajouter"_s;
        return amountIn(quantite).value == 0 ? u"La quantité doit être supérieure à 0"_s : QString();
    });
    dialog->column()->addWidget(champ);
    QPushButton* annuler = dialog->addAction(u"Annuler"_s);
    annuler->setObjectName(u"annuler"_s);
    connect(annuler, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QPushButton* ajouter = dialog->addAction(u"Ajouter"_s, QString());
    ajouter->setObjectName(u"ajouterStock"_s);
    connect(ajouter, &QPushButton::clicked, dialog, [dialog, quantite, champ] {
        // A refused or missing quantity stays in the field with its refusal under it.
        if (champ->validate())
            dialog->close(QVariant(amountIn(quantite).value.value_or(0)));
    });
    connect(quantite, &QLineEdit::returnPressed, ajouter, &QPushButton::click);
    // The dialog takes the focus as it opens: the field it hands it to is typed into at once.
    dialog->setFocusProxy(quantite);
    const QVariant result = co_await dialog->openAsDialog();
    const qint64 n = result.isValid() ? result.toLongLong() : 0;
    if (n == 0)
        co_return;
    // The restock belongs to the session it was confirmed in: its read, its write and its read-back
    // go under it or not at all.
    const Cancellation session = session::generationCancellation();
    pos_models::Tour tour(reapprosEnCours(), produit.id);
    co_await tour.attendre();
    // The product's other stock writers on this device (the till's sync) take turns with the write.
    std::optional<pos_models::TourStock> ecriture;
    // The stock shown may be old by now (other devices sell meanwhile): the
    // quantity goes onto the stock read just before the write.
    std::optional<Produit> frais;
    std::optional<qint64> ecrit; // the stock the write sends, once it is sent
    bool perdue = false;         // the write failed in a way that may have landed
    try {
        const QString produitId = produit.id;
        const std::function<std::optional<QString>(const QList<Produit>&)> vise =
            [produitId](const QList<Produit>& lus) -> std::optional<QString> {
            return produitOf(lus, produitId) ? std::optional(produitId) : std::nullopt;
        };
        const QList<Produit> produits =
            co_await pos_models::loadProduitsSousTour(ecriture, session, caisseId, vise);
        frais = produitOf(produits, produit.id);
        if (frais) {
            const qint64 apres = qint64(frais->stock.value_or(0)) + n;
            if (apres > pos_models::kStockMax) {
                echec(self, u"Stock trop grand après réappro : au plus "_s +
                                QLocale(u"fr_FR"_s).toString(pos_models::kStockMax));
                co_return;
            }
            ecrit = apres;
            co_await pos_models::updateStockBackend(produit.id, apres, session, {}, caisseId);
        }
    } catch (const std::exception& e) {
        const auto* refus = dynamic_cast<const ApiException*>(&e);
        const bool disparu = ecrit && refus && refus->statusCode() == 404; // deleted since the read
        if (disparu)
            frais.reset();
        perdue = ecrit && mayHaveLanded(std::current_exception());
        if (!perdue && !disparu) {
            // Nothing landed: trying again adds the quantity once.
            if (session.isCancelled()) {
                direAbandonnee(self);
                co_return;
            }
            echec(self, u"Réappro impossible (connexion ?)"_s, std::current_exception());
            relireSous(session, caisseId);
            co_return;
        }
    }
    if (perdue) {
        co_await direReapproPerdue(self, session, caisseId, produit.id, *ecrit);
        co_return;
    }
    if (!frais)
        echec(self, u"Ce produit n'existe plus."_s);
    relireSous(session, caisseId);
}

void PosCatalogueScreen::_supprimer(const Produit& produit) {
    [](QPointer<PosCatalogueScreen> self, QString caisseId, QString id) -> QCoro::Task<> {
        // The deletion leaves at once: the client holds it to this session's generation.
        const Cancellation session = session::generationCancellation();
        try {
            co_await pos_models::deleteProduitBackend(id, caisseId);
        } catch (const std::exception&) {
            echec(self, u"Suppression impossible (connexion ?)"_s, std::current_exception());
            co_return;
        }
        relireSous(session, caisseId);
    }(this, m_caisse.id, produit.id);
}

void PosCatalogueScreen::_importFromMenu() {
    importer();
}

QCoro::Task<> PosCatalogueScreen::importer() {
    QPointer<PosCatalogueScreen> self(this);
    QJsonValue answer;
    try {
        answer = co_await apiClient().get(kEspacesPath);
    } catch (const std::exception&) {
        answer = QJsonValue(QJsonValue::Undefined);
    }
    if (!self)
        co_return;
    if (!answer.isArray()) {
        if (catalogueShown(self))
            showSnackBar(u"Impossible de charger vos espaces."_s, SnackKind::Neutral, kSnackDuration, this);
        co_return;
    }
    const QJsonArray espaces = answer.toArray();
    if (espaces.isEmpty()) {
        showSnackBar(u"Aucun espace avec un menu à importer."_s, SnackKind::Neutral, kSnackDuration, this);
        co_return;
    }
    if (espaces.size() == 1) {
        co_await doImport(espaces.first().toObject());
        co_return;
    }
    auto* sheet = new SheetScaffold(u"Importer depuis quel menu ?"_s);
    sheet->setObjectName(u"choixMenu"_s);
    for (qsizetype i = 0; i < espaces.size(); ++i) {
        const QJsonObject espace = espaces.at(i).toObject();
        const QString nom = espace.value(u"nom"_s).toString();
        auto* row = new QPushButton(
            materialQIcon(icons::menuBook, AppColors::of(this).gold, 20),
            RowCanvas::oneLine(nom.isEmpty() ? u"Espace"_s : nom).replace(u'&', u"&&"_s), sheet);
        row->setObjectName(u"espace_"_s + QString::number(i));
        row->setProperty("variant", u"text"_s);
        connect(row, &QPushButton::clicked, sheet, [sheet, i] { sheet->close(int(i)); });
        sheet->column()->addWidget(row);
    }
    const QVariant chosen = co_await sheet->openAsSheet();
    if (!self || !chosen.isValid())
        co_return;
    co_await doImport(espaces.at(chosen.toInt()).toObject());
}

QCoro::Task<> PosCatalogueScreen::doImport(QJsonObject espace) {
    QPointer<PosCatalogueScreen> self(this);
    const QString caisseId = m_caisse.id;
    const QJsonObject body = importBody(espace, caisseId);
    QJsonValue answer;
    try {
        // The till's products list what the import made.
        const QStringList listedIn{pos_models::produitsCaisseRead(caisseId)};
        answer = co_await apiClient().create(kImportPath, body, listedIn);
        if (!answer.isObject())
            throw FormatError(u"Réponse inattendue du serveur"_s);
    } catch (...) {
        echec(self, failureLine(u"Import impossible"_s, std::current_exception(), kRefusalTextForm));
        co_return;
    }
    providers().invalidate(produitsCaisseProvider(caisseId));
    if (catalogueShown(self))
        showSnackBar(importedCount(answer.toObject().value(u"imported"_s)) +
                         u" produit(s) importé(s) depuis le menu."_s,
                     SnackKind::Neutral, kSnackDuration, self);
}

namespace {

// What the refused import carried, by name: the first few, so that a long list stays one line.
QString produitsEnAttente(const QList<Produit>& produits) {
    constexpr qsizetype kShown = 3;
    QStringList noms;
    for (qsizetype i = 0; i < std::min(produits.size(), kShown); ++i)
        noms << RowCanvas::oneLine(produits[i].nom);
    QString text = QString::number(produits.size()) + u" produit(s) de l'appareil en attente : "_s +
                   isolatedEach(noms, u", "_s);
    if (produits.size() > kShown)
        text += u", …"_s;
    return text;
}

} // namespace

void PosCatalogueScreen::showImportRefuse() {
    std::optional<pos_models::ImportRefuse> refus;
    // The device's values are the signed-in account's: nothing of them is shown while another user
    // is viewed or nobody is signed in.
    if (!session::viewingAs() && !session::noAccount()) {
        try {
            refus = pos_models::importRefuse(m_caisse.id);
        } catch (const std::exception&) {
            // An unreadable record offers nothing; the products listed are the backend's all the same.
        }
    }
    if (refus)
        m_importTexte->setText(pos_models::texteImportRefuse(*refus) + u'\n' +
                               produitsEnAttente(refus->produits));
    m_importRefuse->setVisible(bool(refus));
}

QString PosCatalogueScreen::importRefuseShown() const {
    return m_importRefuse->isHidden() ? QString() : m_importTexte->text();
}

void PosCatalogueScreen::_reprendreImport() {
    if (!m_reprendre->isBusy())
        reprendreImport();
}

QCoro::Task<> PosCatalogueScreen::reprendreImport() {
    QPointer<PosCatalogueScreen> self(this);
    const QString caisseId = m_caisse.id;
    const Cancellation session = session::generationCancellation();
    m_reprendre->setBusy(true);
    m_abandonner->setEnabled(false);
    std::exception_ptr failure;
    bool importes = false;
    try {
        importes = co_await pos_models::reprendreImportRefuse(caisseId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_reprendre->setBusy(false);
    m_abandonner->setEnabled(true);
    showImportRefuse();
    relireSous(session, caisseId);
    if (failure) {
        const FailureTexts texts{.uncertain = u"Import incertain : réessayez, il ne sera fait qu'une fois"_s};
        echec(self, failureLine(u"Import impossible"_s, failure, texts));
    } else if (importes && catalogueShown(self))
        showSnackBar(u"Produits de l'appareil importés."_s, SnackKind::Success, kSnackDuration, self);
}

void PosCatalogueScreen::_abandonnerImport() {
    abandonnerImport();
}

QCoro::Task<> PosCatalogueScreen::abandonnerImport() {
    QPointer<PosCatalogueScreen> self(this);
    const QString caisseId = m_caisse.id;
    // Asked under one session, dropped under it alone: another account's refusal is not this one.
    const quint64 generation = session::generation();
    // After a resend left without an answer, the backend may hold them already: said as it is.
    const QString texte =
        pos_models::repriseSansReponse(caisseId)
            ? u"Le dernier envoi est resté sans réponse : le serveur a peut-être déjà pris ces produits. "
              u"Rien "
              u"ne sera plus envoyé ; leurs ventes resteront signalées « Stock non mis à jour »."_s
            : u"Ils ne seront jamais envoyés au serveur et ne pourront plus être importés."_s;
    const bool confirme =
        co_await confirmDialog(u"Abandonner les produits de l'appareil ?"_s, texte, u"Abandonner"_s);
    if (!self || !confirme)
        co_return;
    if (!session::isCurrent(generation)) {
        direAbandonnee(self);
        co_return;
    }
    try {
        pos_models::abandonnerImportRefuse(caisseId);
    } catch (...) {
        echec(self, erreurMessage(std::current_exception()));
    }
    showImportRefuse();
}
