/*
 * Shows the spaces of one channel at a time and lets the user switch channel, open a space or
 * create one. The rows come from `espacesProvider` through `m_rows`; a new value and a channel
 * switch both end in `_show()`, which filters the rows already held, updates the two counts and
 * picks one of the four pages of `m_body`. Creation and detail are coroutines: they wait for a
 * sheet or a page, check that the screen still exists, then invalidate the provider so that fresh
 * rows come back through the same binding. `m_canal` is the state they share, and `_select()` is
 * what changes it.
 */
#include "features/espaces/screens/espaces_screen.h"

#include "core/providers/provider_container.h"
#include "features/espaces/espace_types.h"
#include "features/espaces/espaces_provider.h"
#include "features/espaces/screens/espace_card.h"
#include "features/espaces/screens/picked_photo_tile.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using espace_record::kApp;
using espace_record::kTavik;

namespace {} // namespace

// `tone` goes into the `choiceTile` and `choiceIcon` properties for the style sheet, and also
// picks the icon colour here, so a new tone needs both sides.
ChoiceTile::ChoiceTile(char32_t icon, const QString& tone, const QString& title, const QString& description,
                       QWidget* parent)
    : QFrame(parent) {
    setProperty("choiceTile", tone);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    // Just "info" has its own colour; another tone, such as the "accent" of the listing tile,
    // falls back to gold.
    const IconLabel::PaletteField colour = tone == u"info"_s ? &AppColorsData::info : &AppColorsData::gold;
    auto* iconTile = new QFrame(this);
    iconTile->setProperty("choiceIcon", tone);
    iconTile->setFixedSize(44, 44);
    auto* iconLayout = new QVBoxLayout(iconTile);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(new IconLabel(icon, 24, colour, iconTile), 0, Qt::AlignCenter);
    row->addWidget(iconTile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(textLabel(title, TextStyle::TitleSmall, this));
    texts->addWidget(textLabel(description, TextStyle::BodySmall, this));
    row->addLayout(texts, 1);
    row->addWidget(new IconLabel(espace_icons::chevronRight, 20, &AppColorsData::textMuted, this));
}

// A press that is dragged off the tile and released outside does not count, so the user can still
// back out. `position()` and `rect()` are both in the tile's own coordinates.
void ChoiceTile::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// The selected state starts as off through `setSelected()`, which also sets the first icon and the
// style property; `m_icon` must hold its value by then. A channel other than `kTavik` gets the
// name of the management segment.
CanalSegment::CanalSegment(const QString& canal, const QString& label, char32_t icon, QWidget* parent)
    : QPushButton(label, parent), m_canal(canal), m_label(label), m_icon(icon) {
    setObjectName(canal == kTavik ? u"canalTavik"_s : u"canalApp"_s);
    setCheckable(true);
    setIconSize(QSize(18, 18));
    setSelected(false);
}

// No count and a count of zero differ: `std::nullopt` gives "Gestion", 0 gives "Gestion (0)" and 3
// gives "Gestion (3)". The text is rebuilt from `m_label`, so counts do not pile up.
void CanalSegment::setCount(std::optional<int> count) {
    setText(count ? QString(m_label + u" ("_s + QString::number(*count) + u")"_s) : m_label);
}

// A checkable button flips itself when clicked, so a click on the segment already selected would
// uncheck it; the screen's `_select()` calls this on both segments after each click and restores
// the right state. `setChecked()` comes before `paintIcon()`, which reads `isChecked()`.
void CanalSegment::setSelected(bool selected) {
    setChecked(selected);
    setStyleProperty(this, "segment", selected ? u"on"_s : u"off"_s);
    paintIcon();
}

// The icon is made with a colour taken from the theme at that moment, so a palette change has to
// make it again.
void CanalSegment::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintIcon();
}

void CanalSegment::paintIcon() {
    const AppColorsData& c = AppColors::of();
    setIcon(materialQIcon(m_icon, isChecked() ? c.background : c.textMuted, 18));
}

// The icon, labels and button are made without a parent; the layouts they are added to hand them
// over to this widget and its tile, which then own them.
EspacesEmptyState::EspacesEmptyState(QWidget* parent)
    : QWidget(parent), m_icon(new IconLabel(espace_icons::addBusiness, 36, &AppColorsData::gold)),
      m_title(textLabel({}, TextStyle::TitleLarge)), m_text(textLabel({}, TextStyle::BodyMuted)),
      m_button(new QPushButton) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(12);
    layout->addStretch();
    auto* tile = new QFrame(this);
    tile->setProperty("choiceIcon", u"accent"_s);
    tile->setFixedSize(72, 72);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    m_title->setAlignment(Qt::AlignCenter);
    m_text->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(u"videTitre"_s);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    m_button->setObjectName(u"videCreer"_s);
    m_button->setIcon(materialQIcon(espace_icons::add, Qt::white, 18));
    layout->addSpacing(8);
    layout->addWidget(m_button);
    layout->addStretch();
    // `m_canal` is read at the click, not when connecting, so the signal carries the channel of
    // the latest `setCanal()`.
    connect(m_button, &QPushButton::clicked, this, [this] { emit create(m_canal); });
    // Fills in the texts, which are blank until here; it needs the icon, both labels and the
    // button to exist.
    setCanal(kApp);
}

// Keeps the icon, texts and button in step with the channel that `create` will carry. A value
// other than `kTavik` shows the management wording.
void EspacesEmptyState::setCanal(const QString& canal) {
    m_canal = canal;
    const bool tavik = canal == kTavik;
    m_icon->setCodepoint(tavik ? espace_icons::travelExplore : espace_icons::addBusiness);
    m_title->setText(tavik ? u"Aucune annonce Tavikplace"_s : u"Aucun espace de gestion"_s);
    m_text->setText(tavik
                        ? u"Publiez votre espace sur tavikplace avec une galerie de 12 photos, vos formules "
                          u"et vos prix : les clients le découvrent et réservent en ligne."_s
                        : u"Un espace de gestion reste dans l’application : caisse, réservations, "
                          u"calendrier et équipements, sans publication sur Tavikplace."_s);
    m_button->setText(tavik ? u"Créer une annonce Tavikplace"_s : u"Créer un espace de gestion"_s);
}

QString EspacesEmptyState::title() const {
    return m_title->text();
}

EspacesScreen::EspacesScreen(QWidget* parent)
    : QWidget(parent), m_canal(kApp), m_app(new CanalSegment(kApp, u"Gestion"_s, espace_icons::inventory)),
      m_tavik(new CanalSegment(kTavik, u"Annonces Tavikplace"_s, espace_icons::travelExplore)),
      m_body(new QStackedWidget(this)), m_loading(new QWidget), m_error(loadErrorView()),
      m_empty(new EspacesEmptyState), m_list(new EspaceList(std::make_unique<EspaceCard>())) {
    setWindowTitle(u"Mes espaces"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new AppBar(u"Mes espaces"_s, this);
    auto* add = new QToolButton(bar);
    add->setObjectName(u"creer"_s);
    add->setToolTip(u"Créer"_s);
    add->setAccessibleName(u"Créer"_s);
    add->setFont(materialIconFont(24));
    add->setText(materialIcon(espace_icons::add));
    add->setProperty("accentIcon", true);
    bar->addAction(add);
    // The returned task is dropped: a QCoro task starts at once and goes on by itself after its
    // `co_await`, which is why the coroutines below check that the screen is still there.
    connect(add, &QToolButton::clicked, this, [this] { _chooseCreation(); });
    layout->addWidget(bar);

    auto* switchRow = new QFrame(this);
    switchRow->setObjectName(u"canalSwitch"_s);
    auto* segments = new QHBoxLayout(switchRow);
    segments->setContentsMargins(16, 12, 16, 8);
    segments->setSpacing(8);
    // Both segments were made without a parent; the row takes them over here. The equal stretch of
    // 1 gives them the same share of the width.
    for (CanalSegment* segment : {m_app, m_tavik}) {
        segment->setParent(switchRow);
        segments->addWidget(segment, 1);
        connect(segment, &QPushButton::clicked, this, [this, segment] { _select(segment->canal()); });
    }
    layout->addWidget(switchRow);

    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new ProgressRing(32, 3.5, QColor(), m_loading), 0, Qt::AlignCenter);
    connect(m_error, &ErrorView::retry, this, &EspacesScreen::_refresh);
    connect(m_empty, &EspacesEmptyState::create, this, [this](const QString& canal) { _create(canal); });

    m_list->setObjectName(u"espaces"_s);
    m_list->setRowGap(12);
    m_list->setPadding(QMargins(16, 8, 16, 24));
    m_list->setMaxRowWidth(760);
    // A space without a received name has an empty model text, while `_openDetail()` passes "—"
    // for it.
    m_list->model().setText([](const EspaceRecord& e) { return e.nomRecu.value_or(QString()); });
    connect(m_list, &ListView::rowActivated, this, [this](int row) { _openDetail(m_list->record(row)); });

    m_body->addWidget(m_loading);
    m_body->addWidget(m_error);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    // The desktop's pull-to-refresh.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &EspacesScreen::_refresh);

    // Comes after the pages and segments are built, because `_show()` touches them. The
    // `_select()` that follows sets the first selection and draws whatever state the rows are in.
    m_rows.bind(this, espacesProvider, [this] { _show(); });
    _select(kApp);
}

CanalSegment* EspacesScreen::segment(const QString& canal) const {
    return canal == kTavik ? m_tavik : m_app;
}

// The list keeps its last records while another page shows, since `_show()` returns before
// replacing them; the check on the current page keeps those old rows from being reported.
QList<EspaceRecord> EspacesScreen::records() const {
    if (m_body->currentWidget() != m_list)
        return {};
    QList<EspaceRecord> shown;
    for (int row = 0; row < m_list->count(); ++row)
        shown << m_list->record(row);
    return shown;
}

// "loading" is the fallback for a page that is none of the other three.
QString EspacesScreen::bodyState() const {
    QWidget* shown = m_body->currentWidget();
    if (shown == m_error)
        return u"error"_s;
    if (shown == m_empty)
        return u"empty"_s;
    if (shown == m_list)
        return u"list"_s;
    return u"loading"_s;
}

// Reduces the argument to one of the two known channels, so an unknown value selects `kApp` and
// one segment is on at a time. Nothing is requested: `_show()` filters the rows already held.
void EspacesScreen::_select(const QString& canal) {
    m_canal = canal == kTavik ? kTavik : kApp;
    m_app->setSelected(m_canal == kApp);
    m_tavik->setSelected(m_canal == kTavik);
    _show();
}

// The screen is not redrawn here; that happens when the binding set up in the constructor reports
// the provider's next value.
void EspacesScreen::_refresh() {
    providers().invalidate(espacesProvider);
}

void EspacesScreen::_show() {
    const AsyncValue<QList<EspaceRecord>>& value = m_rows.value();
    const AsyncDisplay display = value.display();
    // Without data there is nothing to count, so both segments go back to their bare labels. A
    // state other than data or error shows the progress ring.
    if (display != AsyncDisplay::Data) {
        m_app->setCount(std::nullopt);
        m_tavik->setCount(std::nullopt);
        m_body->setCurrentWidget(display == AsyncDisplay::Error ? static_cast<QWidget*>(m_error) : m_loading);
        return;
    }
    QList<EspaceRecord> shown;
    int listings = 0;
    // One pass counts the listings among all spaces and keeps those of the selected channel, since
    // both counts show whichever channel is open. With 5 spaces of which 2 are listings, the
    // segments show 5 - 2 = 3 and 2.
    for (const EspaceRecord& espace : value.value()) {
        const QString canal = espace_record::canalOf(espace);
        listings += canal == kTavik ? 1 : 0;
        if (canal == m_canal)
            shown << espace;
    }
    m_app->setCount(int(value.value().size()) - listings);
    m_tavik->setCount(listings);
    if (shown.isEmpty()) {
        // Set before the page is shown, so that its text and its button match the channel.
        m_empty->setCanal(m_canal);
        m_body->setCurrentWidget(m_empty);
        return;
    }
    m_list->model().setRecords(shown);
    m_body->setCurrentWidget(m_list);
}

// Each tile closes the sheet with its channel as a string, and that string is what `_create()`
// receives.
QCoro::Task<> EspacesScreen::_chooseCreation() {
    QPointer<EspacesScreen> self(this);
    auto* sheet = new SheetScaffold(u"Que voulez-vous créer ?"_s);
    sheet->setObjectName(u"choixCreation"_s);
    auto* gestion = new ChoiceTile(espace_icons::inventory, u"info"_s, u"Espace de gestion"_s,
                                   u"Reste dans l’application : caisse, réservations, calendrier, "
                                   u"équipements. Jamais publié sur Tavikplace."_s,
                                   sheet);
    auto* annonce = new ChoiceTile(espace_icons::travelExplore, u"accent"_s, u"Annonce Tavikplace"_s,
                                   u"Publiée sur tavikplace : galerie de 12 photos, description, formules "
                                   u"et prix, équipements. Les clients réservent en ligne."_s,
                                   sheet);
    gestion->setObjectName(u"choixGestion"_s);
    annonce->setObjectName(u"choixAnnonce"_s);
    sheet->column()->addWidget(gestion);
    sheet->column()->addWidget(annonce);
    sheet->column()->addStretch();
    connect(gestion, &ChoiceTile::clicked, sheet, [sheet] { sheet->close(kApp); });
    connect(annonce, &ChoiceTile::clicked, sheet, [sheet] { sheet->close(kTavik); });
    const QVariant chosen = co_await sheet->openAsSheet();
    // The screen may have been destroyed while the sheet was open, so `self` is tested before a
    // member is used. A result that is not a string means no tile was chosen.
    if (!self || chosen.typeId() != QMetaType::QString)
        co_return;
    co_await _create(chosen.toString());
}

// `canal` is taken by value because it is read again after the wait, when the caller's string may
// be gone or changed.
QCoro::Task<> EspacesScreen::_create(QString canal) {
    QPointer<EspacesScreen> self(this);
    const QString page = canal == kTavik ? route::annonceForm : route::espaceForm;
    const QVariant result = co_await routes::openForResult(page);
    // Just a boolean true from the form counts as a creation; leaving it with another result
    // changes nothing here.
    if (!self || result.typeId() != QMetaType::Bool || !result.toBool())
        co_return;
    // Moves to the channel of the new space, which may not be the one that was open, and then asks
    // for fresh rows that include it.
    _select(canal);
    _refresh();
}

// The record is a copy, so a reload of the list during the visit cannot touch it. The page's
// result is ignored and the rows are reloaded on each return, because the space may have been
// changed there.
QCoro::Task<> EspacesScreen::_openDetail(EspaceRecord espace) {
    QPointer<EspacesScreen> self(this);
    const routes::Args args{{u"id"_s, espace.id}, {u"nom"_s, espace.nomRecu.value_or(u"—"_s)}};
    co_await routes::openForResult(route::espaceDetail, args);
    if (self)
        _refresh();
}
