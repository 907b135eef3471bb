/*
 * Shows one space and keeps the page in step with its provider. The constructor builds the three
 * bodies (loading, error, data) and binds the providers; each new value goes through _show(),
 * which picks the body and, for data, has _build() refill the header, the strip and the tabs.
 * Changes do not touch the page directly: they invalidate the provider, and the reloaded space
 * comes back by the same path. The table-order button floats over the page, outside the layouts,
 * so it is placed again whenever the body, the tab, the features or the size change.
 */
#include "features/espaces/screens/espace_detail_screen.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/modules/features_providers.h"
#include "core/providers/provider_container.h"
#include "features/espaces/espace_photos.h"
#include "features/espaces/espace_types.h"
#include "features/espaces/espaces_api.h"
#include "features/espaces/espaces_provider.h"
#include "features/espaces/screens/calendrier_tab.h"
#include "features/espaces/screens/espace_detail_parts.h"
#include "features/espaces/screens/espace_tabs.h"
#include "features/espaces/screens/photo_full_screen.h"
#include "features/espaces/screens/picked_photo_tile.h"
#include "platform/image_picker.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace espace_detail;

// The bodies and their parts are created without a parent and get one when added to the stack, a
// layout or the tabs. The menu button has the screen as parent and joins no layout.
EspaceDetailScreen::EspaceDetailScreen(QString id, QString nom, QWidget* parent)
    : QWidget(parent), m_id(std::move(id)), m_bar(new AppBar(nom, this)), m_body(new QStackedWidget(this)),
      m_loading(new QWidget), m_error(loadErrorView()), m_data(new QWidget), m_header(new EspaceHeader),
      m_strip(new PhotoStrip), m_tabs(new QTabWidget),
      m_menu(new QPushButton(materialQIcon(0xe561, Qt::white, 20), u"Commande à table"_s, this)) {
    setWindowTitle(nom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);

    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new ProgressRing(32, 3.5, QColor(), m_loading), 0, Qt::AlignCenter);
    connect(m_error, &ErrorView::retry, this, &EspaceDetailScreen::_refresh);

    auto* dataLayout = new QVBoxLayout(m_data);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->setSpacing(0);
    dataLayout->addWidget(m_header);
    dataLayout->addWidget(m_strip);
    m_tabs->setObjectName(u"onglets"_s);
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(true);
    dataLayout->addWidget(m_tabs, 1);
    connect(m_strip, &PhotoStrip::open, this, &EspaceDetailScreen::_openPhoto);
    // The task returned is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_strip, &PhotoStrip::add, this, [this] { _addPhoto(); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { _placeMenuButton(); });

    m_body->addWidget(m_loading);
    m_body->addWidget(m_error);
    m_body->addWidget(m_data);
    layout->addWidget(m_body, 1);

    m_menu->setObjectName(u"commandeTable"_s);
    m_menu->setProperty("fab", true);
    m_menu->hide();
    connect(m_menu, &QPushButton::clicked, this, [this] {
        routes::open(route::menuHub,
                     {{u"espaceId"_s, m_id}, {u"espaceNom"_s, m_espace.nomRecu.value_or(u"Espace"_s)}});
    });

    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &EspaceDetailScreen::_refresh);

    // Bound last, so that the callbacks find every widget already built.
    m_features.bind(this, featuresProvider, [this] { _placeMenuButton(); });
    m_value.bind(
        this, espaceDetailProvider, [this] { return m_id; },
        [this](const AsyncValue<EspaceRecord>& value) { _show(value); });
}

QString EspaceDetailScreen::bodyState() const {
    QWidget* shown = m_body->currentWidget();
    return shown == m_loading ? u"loading"_s : shown == m_error ? u"error"_s : u"data"_s;
}

// Nothing is fetched here: the new value arrives through the binding and _show(). It goes by the
// space's id, so other spaces are not reloaded.
void EspaceDetailScreen::_refresh() {
    providers().invalidate(espaceDetailProvider(m_id));
}

void EspaceDetailScreen::_show(const AsyncValue<EspaceRecord>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        m_body->setCurrentWidget(m_loading);
        break;
    case AsyncDisplay::Error:
        m_body->setCurrentWidget(m_error);
        break;
    case AsyncDisplay::Data:
        // Filled before it is shown, so the page does not flash its old content.
        _build(value.value());
        m_body->setCurrentWidget(m_data);
        break;
    }
    // Must follow the switch of body, because the button's visibility depends on bodyState().
    _placeMenuButton();
}

void EspaceDetailScreen::_build(const EspaceRecord& espace) {
    m_espace = espace;
    m_header->setEspace(espace);
    m_strip->setPhotos(espace.photos);
    // Read before the tabs are emptied, so that a reload leaves the user on the same tab. On the
    // first build it is -1, which the max below turns into 0.
    const int current = m_tabs->currentIndex();
    // The tabs keep this callback and may call it after the page has closed; the QPointer then
    // makes it do nothing.
    const std::function<void()> refresh = [self = QPointer<EspaceDetailScreen>(this)] {
        if (self)
            self->_refresh();
    };
    // The calendar keeps its month across reloads of the space.
    if (!m_calendar)
        m_calendar = new CalendrierTab(m_id);
    // Removing and adding tabs would emit currentChanged along the way and place the button for
    // passing states; _show() does it once at the end.
    QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        // removeTab() does not delete the page. The calendar is kept to be added again; the others
        // are deleted later, in case one of them is still running a handler.
        if (page != m_calendar)
            page->deleteLater();
    }
    m_tabs->addTab(espace_tabs::infosTab(espace, m_id, refresh), u"Infos"_s);
    m_tabs->addTab(espace_tabs::tarifsTab(espace.tarifs, m_id, refresh), u"Tarifs"_s);
    m_tabs->addTab(espace_tabs::equipementsTab(espace.equipements, m_id, refresh), u"Équipements"_s);
    m_tabs->addTab(m_calendar, u"Calendrier"_s);
    m_tabs->setCurrentIndex(std::max(0, current));
}

void EspaceDetailScreen::_placeMenuButton() {
    const AsyncValue<FeatureMap>& features = m_features.value();
    // An empty optional tells featureOn() that the features have no value yet.
    const std::optional<FeatureMap> loaded =
        features.hasValue() ? std::optional<FeatureMap>(features.value()) : std::nullopt;
    const int tab = m_tabs->currentIndex();
    const bool pages = routes::has(route::menuHub);
    // Tabs 0 and 3 are "Infos" and "Calendrier", by the order in which _build() adds them: a
    // change of that order must be carried here.
    const bool shown = bodyState() == u"data"_s && pages &&
                       feature_flags::featureOn(loaded, u"commandeTable"_s) && (tab == 0 || tab == 3);
    m_menu->setVisible(shown);
    if (shown) {
        // The size must be settled before the move that uses it. On a page of 400 × 700, a button
        // of 160 × 48 goes to (224, 636), 16 from the right and bottom edges; raise() keeps it
        // above the body.
        m_menu->adjustSize();
        m_menu->move(width() - m_menu->width() - 16, height() - m_menu->height() - 16);
        m_menu->raise();
    }
}

void EspaceDetailScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _placeMenuButton();
}

// The index comes from the strip, which _build() filled from the same m_espace.photos. Without a
// navigator the tap does nothing.
void EspaceDetailScreen::_openPhoto(int index) {
    if (Navigator* nav = Navigator::instance())
        nav->push(new PhotoFullScreen(m_espace.photos, index));
}

QCoro::Task<> EspaceDetailScreen::_addPhoto() {
    // Refuses a second request while the picker is open, and any request before the space is
    // shown, as the limit depends on the space's kind and photo count.
    if (m_adding || bodyState() != u"data"_s)
        co_return;
    const bool listing = m_espace.isListing();
    const int limit = listing ? espace_photos::kMaxAnnonce : espace_photos::kMaxGestion;
    const int count = int(m_espace.photos.size());
    if (count >= limit) {
        showSnackBar(
            listing ? u"Maximum 12 photos par annonce Tavikplace."_s
                    : u"Maximum 5 photos pour un espace de gestion. La galerie de 12 photos est réservée "
                      u"aux annonces Tavikplace."_s,
            SnackKind::Warning);
        co_return;
    }
    // The page can be closed during any co_await below. From there on the coroutine uses only its
    // own locals, such as the copied id, and reaches the screen through self after testing it.
    QPointer<EspaceDetailScreen> self(this);
    m_adding = true;
    const QString id = m_id;
    // With 9 photos and a limit of 12, 3 can still be added.
    const int room = limit - count;
    std::unique_ptr<ImagePicker> picker = platform::newImagePicker();
    QList<PickedImage> picked;
    try {
        ImagePickOptions options;
        options.jpegQuality = espace_photos::kJpegQuality;
        options.maxWidth = espace_photos::kMaxWidth;
        options.maxCount = room;
        picked = co_await picker->pickMany(options);
    } catch (...) {
        // A picker that fails picks nothing.
    }
    if (self)
        self->m_adding = false;
    if (picked.isEmpty())
        co_return;
    // Holds the limit even if the picker returns more than maxCount.
    picked = picked.mid(0, room);
    // Each outcome is said: a photo whose answer was lost may be on the
    // space already, and is to be checked before it is added again.
    int added = 0;
    int uncertain = 0;
    int failed = 0;
    QStringList reasons; // each once
    // Photos are sent one after the other, each awaited, and a failure does not stop those that
    // follow.
    for (const PickedImage& photo : std::as_const(picked)) {
        try {
            QJsonObject body;
            body.insert(u"image"_s, espace_photos::dataUrl(photo));
            EspacesApi api(apiClient());
            co_await api.ajouter(id, u"photos"_s, body, std::chrono::seconds(60));
            ++added;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (uncertainWrite(failure)) {
                // Counted apart from the failures and without a reason, since the photo may have
                // been added.
                ++uncertain;
                continue;
            }
            ++failed;
            const QString reason = userMessage(failure, {.refusal = FailureTexts::Refusal::TextForm});
            if (!reason.isEmpty() && !reasons.contains(reason))
                reasons << reason;
        }
    }
    // Done whatever the outcome, even with the page closed, so the next display shows what the
    // space really holds, uncertain photos included.
    providers().invalidate(espaceDetailProvider(id));
    // A photo that may be on the space is said even once the page has been left.
    if (!self && uncertain == 0)
        co_return;
    QStringList said{u"%1 photo(s) ajoutée(s)"_s.arg(added)};
    if (uncertain > 0)
        said << u"%1 incertaine(s) : %2"_s.arg(uncertain).arg(kUncertainWrite);
    if (failed > 0)
        said << u"%1 non ajoutée(s) : %2"_s.arg(failed).arg(reasons.join(u" ; "_s));
    // Two added and one refused give two parts, hence a warning. A single part means that every
    // photo was added, as an empty pick has already returned.
    showSnackBar(said.join(u" — "_s), said.size() == 1 ? SnackKind::Success : SnackKind::Warning);
}
