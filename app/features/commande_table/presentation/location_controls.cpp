/*
 * Builds and drives the rental block of an order card. The constructor lays out the labels and a
 * two-page stack, step button and waiting ring, then render() fills them from the shared order
 * map. A click asks commande::nextLocation for the following step and hands it to _set(), which
 * awaits commande::sendStep and renders again. m_busy ties the two together: _set() changes it and
 * render() turns it into the visible page.
 */
#include "features/commande_table/presentation/location_controls.h"

#include "core/format/money_formatter.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/presentation/tone_widgets.h"
#include "ui/kit/plain_text.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kAutorenew = 0xe863;

// The event date as "dd/MM/yyyy" in local time, when it reads as a date-time.
QString eventDay(const QJsonValue& value) {
    // A value that is absent or not a string becomes an empty text, which parses as no date, so
    // the caller gets an empty string. The conversion to local time can move the day: 22:30 UTC is
    // shown as the next day in a UTC+2 zone.
    const QString text = value.isString() ? value.toString() : QString();
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    return when.isValid() ? when.toLocalTime().toString(u"dd/MM/yyyy"_s) : QString();
}

} // namespace

LocationControls::LocationControls(std::shared_ptr<QJsonObject> order, Changed changed, QWidget* parent)
    : QFrame(parent), m_order(std::move(order)), m_changed(std::move(changed)) {
    setObjectName(u"location"_s);
    setProperty("card", u"accent"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    auto* first = new QHBoxLayout;
    first->addWidget(new IconLabel(kAutorenew, 18, &AppColorsData::gold, this));
    m_titre = textLabel({}, TextStyle::TitleSmall, this);
    m_titre->setObjectName(u"locationTitre"_s);
    first->addWidget(m_titre, 1);
    m_caution = textLabel({}, TextStyle::SectionTitle, this);
    m_caution->setObjectName(u"caution"_s);
    first->addWidget(m_caution);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    m_statut = textLabel({}, TextStyle::BodyMuted, this);
    m_statut->setObjectName(u"locationStatut"_s);
    second->addWidget(m_statut, 1);
    m_action = new QStackedWidget(this);
    m_next = new ToneButton({}, &AppColorsData::gold, 0, m_action);
    m_next->setObjectName(u"locationSuivant"_s);
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> next = commande::nextLocation(_statut()))
            _set(*next);
    });
    // The order in which the two pages are added fixes the numbers render() uses: 0 for the
    // button, 1 for the ring.
    m_action->addWidget(m_next);
    m_action->addWidget(new ProgressRing(16, 2, QColor(), m_action));
    second->addWidget(m_action);
    column->addLayout(second);
    render();
}

QString LocationControls::_statut() const {
    return commande::statutLocation(*m_order);
}

void LocationControls::render() {
    const QString day = eventDay(m_order->value("dateEvenement"_L1));
    m_titre->setText(day.isEmpty() ? u"Location"_s : u"Location · "_s + day);
    const double caution = commande::number(*m_order, u"cautionTotal"_s);
    m_caution->setVisible(caution > 0);
    m_caution->setText(u"Caution "_s + fcfa(caution));
    const QString statut = _statut();
    m_statut->setText(u"Statut : "_s + commande::locationLabel(statut));
    const std::optional<QString> next = commande::nextLocation(statut);
    m_action->setVisible(next.has_value());
    if (next)
        m_next->setText(u"→ "_s + commande::locationLabel(*next));
    m_action->setCurrentIndex(m_busy ? 1 : 0);
    // Set after the text, because the button's hint is measured from it. Without a fixed size the
    // stack would ask for room for its larger page even while the small ring is in front.
    m_action->setFixedSize(m_busy ? QSize(16, 16) : m_next->sizeHint());
}

// `statut` is taken by value because the coroutine can outlive the click handler's local string.
QCoro::Task<> LocationControls::_set(QString statut) {
    if (m_busy)
        co_return;
    m_busy = true;
    render();
    // The block may be destroyed while the answer is awaited, so after the await no member is
    // touched unless this pointer still holds.
    QPointer<LocationControls> self(this);
    const MenuApi api = providers().read(menuApiProvider);
    const QString id = commande::id(*m_order);
    const std::function<QCoro::Task<QJsonObject>()> send = [api, id, statut] {
        MenuApi menu = api;
        return menu.setLocation(id, statut);
    };
    const QString key = u"statutLocation"_s;
    const std::optional<QString> failure = co_await commande::sendStep(m_order, key, send, m_changed);
    if (!self)
        co_return;
    if (failure)
        showSnackBar(*failure, SnackKind::Error, kSnackDuration, this);
    m_busy = false;
    render();
}
