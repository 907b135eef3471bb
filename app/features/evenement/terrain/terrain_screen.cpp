/*
 * Shows the field-work page: a scan button, buttons to report an incident or an equipment exit,
 * and the day's counts and incident cards. Two provider bindings drive it; when either changes,
 * build throws away the body and makes it again from the records that fall on today's local date.
 * The sheets and the cards' delete buttons only change the stored lists, and the provider
 * invalidation that follows brings the page up to date. The scanner is a separate page with its
 * own camera lifetime: it displays the code it read and checks nothing.
 */
#include "features/evenement/terrain/terrain_screen.h"

#include "core/clock.h"
#include "core/format/money_formatter.h"
#include "features/evenement/event_icons.h"
#include "features/evenement/screens/event_widgets.h"
#include "features/evenement/terrain/terrain_sheets.h"
#include "platform/scanner/code_scanner.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"

#include "ui/list/row_canvas.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace event_widgets;

namespace {

const QColor kFieldRed = QColor::fromRgba(0xFFEF4444);
const QColor kFieldBlue = QColor::fromRgba(0xFF3B82F6);

// The page's largest button: the accent colour, an icon, a title, a subtitle and an arrow.
class BigActionButton : public QAbstractButton {
public:
    BigActionButton(char32_t icon, const QString& title, const QString& subtitle)
        : m_icon(icon), m_subtitle(subtitle) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(84);
    }

protected:
    // Painted by hand on fixed coordinates. The icon takes x 18 to 62, the text starts at 76, and
    // 52 pixels are kept free at the right for the arrow, whose box starts 44 from the edge. At
    // height 84 the title's box ends at y 46 and the subtitle's begins at 44, so the two lines
    // meet around the middle. Changing one number means checking the others.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColorsData c = AppColors::of(this);
        p.setPen(hasFocus() ? QPen(c.textPrimary, 2) : Qt::NoPen);
        p.setBrush(isDown() ? c.gold.darker(115) : c.gold);
        // Inset by one pixel so that the 2-pixel focus outline, half of which falls outside its
        // path, is not cut off by the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
        p.setPen(Qt::white);
        p.setFont(materialIconFont(36));
        p.drawText(QRect(18, 0, 44, height()), Qt::AlignCenter, materialIcon(m_icon));
        p.setFont(materialIconFont(22));
        p.drawText(QRect(width() - 44, 0, 28, height()), Qt::AlignCenter,
                   materialIcon(event_icons::arrowForward));
        const QRect textBox(76, 0, width() - 76 - 52, height());
        p.setFont(RowCanvas::font(font(), 18, QFont::Bold));
        p.drawText(textBox.adjusted(0, 0, 0, -height() / 2 + 4), Qt::AlignLeft | Qt::AlignBottom, text());
        p.setFont(RowCanvas::font(font(), 13, QFont::Normal));
        p.drawText(textBox.adjusted(0, height() / 2 + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_subtitle);
    }

private:
    char32_t m_icon;
    QString m_subtitle;
};

// A button tinted with its colour: icon and bold label in the colour.
class MediumActionButton : public QAbstractButton {
public:
    MediumActionButton(char32_t icon, const QString& label, QColor colour) : m_icon(icon), m_colour(colour) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(76);
    }

protected:
    // The label is drawn without a single-line flag, so the line breaks in the captions hold, and
    // both lines are centred together in the 76-pixel height. Pressing deepens the fill from 12 %
    // to 22 % of the colour, and focus thickens the border from 1 to 2 pixels.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_colour;
        fill.setAlphaF(isDown() ? 0.22 : 0.12);
        p.setPen(QPen(m_colour, hasFocus() ? 2 : 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
        p.setPen(m_colour);
        p.setFont(materialIconFont(26));
        p.drawText(QRect(14, 0, 30, height()), Qt::AlignCenter, materialIcon(m_icon));
        p.setFont(RowCanvas::font(font(), 14, QFont::Bold));
        p.drawText(QRect(52, 0, width() - 60, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    char32_t m_icon;
    QColor m_colour;
};

QWidget* statCard(const QString& name, char32_t icon, int value, const QString& label, QColor colour) {
    auto* card = new TintedBox(role(&AppColorsData::card), 1.0, 0.0);
    card->setObjectName(name);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    auto* square = new TintedBox(fixed(colour), 0.15, 0.0);
    square->setFixedSize(40, 40);
    auto* inSquare = new QHBoxLayout(square);
    inSquare->setContentsMargins(0, 0, 0, 0);
    inSquare->addWidget(new IconLabel(icon, 22, colour), 0, Qt::AlignCenter);
    row->addWidget(square);
    auto* texts = new QVBoxLayout;
    QLabel* number = colourLabel(QString::number(value), fixed(colour), 24, true);
    number->setObjectName(u"valeur"_s);
    texts->addWidget(number);
    texts->addWidget(colourLabel(label, role(&AppColorsData::textMuted), 12));
    row->addLayout(texts, 1);
    return card;
}

} // namespace

// Builds the card once from its own copy of the incident; there is no update path, as the screen
// makes new cards when the list changes. Optional values that are absent add no line.
_IncidentCard::_IncidentCard(IncidentItem incident, std::function<void(IncidentItem)> onDelete,
                             QWidget* parent)
    : QFrame(parent), m_incident(std::move(incident)), m_onDelete(std::move(onDelete)) {
    setObjectName(u"incident"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new TintedBox(role(&AppColorsData::border), 0.0, 1.0);
    outer->addWidget(panel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 12, 6, 12);
    row->setSpacing(12);
    const QColor colour = type_incident::colour(m_incident.type);
    auto* square = new TintedBox(fixed(colour), 0.15, 0.0);
    square->setFixedSize(44, 44);
    auto* inSquare = new QHBoxLayout(square);
    inSquare->setContentsMargins(0, 0, 0, 0);
    inSquare->addWidget(new IconLabel(type_incident::icon(m_incident.type), 22, colour), 0, Qt::AlignCenter);
    row->addWidget(square, 0, Qt::AlignTop);

    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    auto* first = new QHBoxLayout;
    auto* pill = new TintedBox(fixed(colour), 0.15, 0.0);
    auto* inPill = new QHBoxLayout(pill);
    inPill->setContentsMargins(8, 2, 8, 2);
    QLabel* type = colourLabel(type_incident::label(m_incident.type), fixed(colour), 12, true);
    type->setObjectName(u"type"_s);
    inPill->addWidget(type);
    first->addWidget(pill);
    QLabel* hour = colourLabel(m_incident.createdAt.toLocalTime().toString(u"HH:mm"_s),
                               role(&AppColorsData::textMuted), 12);
    hour->setObjectName(u"heure"_s);
    first->addWidget(hour);
    first->addStretch(1);
    middle->addLayout(first);
    // Adds below what the column already holds, so the order of the calls is the order on the
    // card. Capturing middle by reference works because the lambda does not outlive the
    // constructor.
    const auto line = [&](const QString& name, const QString& text, Tint tint, int px, bool bold = false) {
        QLabel* label = colourLabel(text, std::move(tint), px, bold);
        label->setObjectName(name);
        label->setWordWrap(true);
        middle->addWidget(label);
    };
    line(u"description"_s, m_incident.description, role(&AppColorsData::textPrimary), 14);
    if (m_incident.equipement)
        line(u"equipement"_s, u"Équipement : "_s + *m_incident.equipement, role(&AppColorsData::textMuted),
             13);
    if (m_incident.coutEstime)
        line(u"cout"_s, u"Coût estimé : "_s + fcfa(*m_incident.coutEstime), role(&AppColorsData::error), 13,
             true);
    if (m_incident.photoPath) {
        // setAutoTransform applies the orientation stored in the picture, so it has to come before
        // read. A missing or unreadable file gives a null image, and the card then has no picture.
        // The height is fixed at 80 and the width follows: 1600 by 1200 becomes about 107 by 80.
        QImageReader reader(*m_incident.photoPath);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull()) {
            auto* picture = new QLabel;
            picture->setObjectName(u"image"_s);
            picture->setPixmap(QPixmap::fromImage(image.scaledToHeight(80, Qt::SmoothTransformation)));
            middle->addWidget(picture);
        }
    }
    row->addLayout(middle, 1);
    auto* remove = new QToolButton;
    remove->setObjectName(u"supprimer"_s);
    remove->setToolTip(u"Supprimer"_s);
    remove->setAutoRaise(true);
    remove->setIcon(materialQIcon(event_icons::delete_, AppColors::of(this).textMuted, 20));
    connect(remove, &QToolButton::clicked, this, [this] { _confirmDelete(); });
    row->addWidget(remove, 0, Qt::AlignTop);
}

// The incident and the callback are copied into the coroutine before the wait. While the question
// is open the list may reload and build may delete this card, so after co_await no member may be
// touched.
QCoro::Task<> _IncidentCard::_confirmDelete() {
    const IncidentItem incident = m_incident;
    const auto onDelete = m_onDelete;
    if (co_await confirm(u"Supprimer cet incident ?"_s, QString(), u"Supprimer"_s))
        onDelete(incident);
}

// The order matters at the end: the scanner's signals are connected before start, so that an early
// frame or start failure is not missed, and refreshTorch runs once to give the button its first
// icon. The bar and the message box lie in a layout set on the camera view, which puts them over
// the picture.
_ScannerModal::_ScannerModal(QWidget* parent)
    : QWidget(parent), m_scanner(platform::createScanner(this)), m_view(new CameraPicture),
      m_torch(new QToolButton), m_message(colourLabel(QString(), fixed(Qt::white), 15, true)) {
    setObjectName(u"scannerTerrain"_s);
    setWindowTitle(u"Scanner"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    auto* overlay = new QVBoxLayout(m_view);
    overlay->setContentsMargins(8, 8, 8, 0);
    auto* bar = new QHBoxLayout;
    auto* close = new QToolButton;
    close->setObjectName(u"fermer"_s);
    close->setToolTip(u"Fermer"_s);
    close->setAutoRaise(true);
    close->setIcon(materialQIcon(event_icons::close, Qt::white, 24));
    connect(close, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::instance())
            nav->close(this);
    });
    bar->addWidget(close);
    bar->addWidget(colourLabel(u"Scanner"_s, fixed(Qt::white), 18, true), 1);
    m_torch->setObjectName(u"torche"_s);
    m_torch->setToolTip(u"Lampe"_s);
    m_torch->setAutoRaise(true);
    // The click only asks; the icon changes when torchChanged arrives, so it follows the state the
    // scanner reports.
    connect(m_torch, &QToolButton::clicked, this, [this] { m_scanner->toggleTorch(); });
    bar->addWidget(m_torch);
    overlay->addLayout(bar);
    overlay->addStretch(1);
    // What was read, in a neutral box: the page checks nothing, so it claims nothing.
    auto* box = new TintedBox(fixed(QColor(0x30, 0x30, 0x38)), 0.92, 0.0);
    box->setObjectName(u"boiteMessage"_s);
    auto* inBox = new QHBoxLayout(box);
    inBox->setContentsMargins(16, 12, 16, 12);
    m_message->setObjectName(u"message"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // This makes box the label's parent, and message() and setMessage reach the box through
    // parentWidget(); another container in between would break both.
    inBox->addWidget(m_message);
    box->hide();
    auto* boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(8, 0, 8, 60);
    boxRow->addWidget(box);
    overlay->addLayout(boxRow);

    connect(m_scanner.get(), &CodeScanner::frame, m_view, &CameraPicture::setPicture);
    connect(m_scanner.get(), &CodeScanner::torchChanged, this, &_ScannerModal::refreshTorch);
    connect(m_scanner.get(), &CodeScanner::startFailed, this, [this](const std::optional<QString>& message) {
        m_view->setError(message.value_or(u"Erreur caméra"_s));
    });
    connect(m_scanner.get(), &CodeScanner::detected, this, &_ScannerModal::_onDetect);
    refreshTorch();
    m_scanner->start();
}

// Stops the scanner before the members are destroyed, so leaving the page by whatever route ends
// the capture.
_ScannerModal::~_ScannerModal() {
    if (m_scanner)
        m_scanner->stop();
}

// isVisibleTo asks whether the box would show if the page did, so the answer holds before the page
// itself is on screen. A hidden box gives an empty text.
QString _ScannerModal::message() const {
    return m_message->parentWidget()->isVisibleTo(this) ? m_message->text() : QString();
}

void _ScannerModal::setMessage(const QString& message) {
    m_message->setText(message);
    m_message->parentWidget()->setVisible(!message.isEmpty());
}

void _ScannerModal::refreshTorch() {
    const bool on = m_scanner->torchOn();
    m_torch->setIcon(materialQIcon(on ? event_icons::flashOn : event_icons::flashOff,
                                   on ? AppColors::of(this).gold : QColor(255, 255, 255, 153), 24));
    m_torch->setProperty("on", on);
}

// The same badge can be reported again while it stays in view. For a lone code read at 0 ms,
// m_busy drops further reads until 300 ms, then the message shows until 3300 ms, and m_lastCode
// holds back the same code for that whole time. A different code is taken as soon as m_busy is
// false again. Only the first code of a batch counts; if it is empty the batch is dropped.
void _ScannerModal::_onDetect(const QStringList& codes) {
    if (m_busy || codes.isEmpty() || codes.first().isEmpty())
        return;
    const QString code = codes.first();
    if (m_lastCode == code)
        return;
    m_lastCode = code;
    m_busy = true;
    setMessage(QString());
    app_clock::singleShot(std::chrono::milliseconds(300), this, [this, code] {
        m_busy = false;
        setMessage(u"Code lu : "_s + code + u" (non vérifié)"_s);
        app_clock::singleShot(std::chrono::milliseconds(3000), this, [this] {
            setMessage(QString());
            m_lastCode.reset();
        });
    });
}

TerrainScreen::TerrainScreen(QWidget* parent)
    : QWidget(parent), m_page(new PageScaffold(this, u"Mode Terrain"_s)), m_body(new QWidget),
      m_date(colourLabel(QString(), role(&AppColorsData::textMuted), 13)) {
    setObjectName(u"terrain"_s);
    m_date->setObjectName(u"date"_s);
    m_page->appBar()->addAction(m_date);
    m_page->appBar()->addAction(refreshButton(this, [] {
        providers().invalidate(incidentsProvider);
        providers().invalidate(sortiesProvider);
    }));

    auto* scanner = new BigActionButton(event_icons::qrCodeScanner, u"Scanner un badge"_s,
                                        u"Lire le code d'un badge (sans vérification)"_s);
    scanner->setObjectName(u"scannerBadge"_s);
    connect(scanner, &QAbstractButton::clicked, this, &TerrainScreen::_openScanner);
    m_page->column()->addWidget(scanner);
    auto* actions = new QHBoxLayout;
    auto* incident = new MediumActionButton(event_icons::warning, u"Signaler\nincident"_s, kFieldRed);
    incident->setObjectName(u"signalerIncident"_s);
    connect(incident, &QAbstractButton::clicked, this, &TerrainScreen::_showIncidentSheet);
    actions->addWidget(incident);
    auto* sortie = new MediumActionButton(event_icons::inventory, u"Sortie\nmatériel"_s, kFieldBlue);
    sortie->setObjectName(u"sortieMateriel"_s);
    connect(sortie, &QAbstractButton::clicked, this, &TerrainScreen::_showSortieSheet);
    actions->addWidget(sortie);
    m_page->column()->addLayout(actions);
    // build casts this layout back to QVBoxLayout and refills it, so it must exist, with this
    // type, before the first build.
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    m_page->column()->addWidget(m_body);
    m_page->column()->addStretch(1);

    m_incidents.bind(this, incidentsProvider, [this](const AsyncValue<QList<IncidentItem>>&) { build(); });
    m_sorties.bind(this, sortiesProvider, [this](const AsyncValue<QList<SortieMateriel>>&) { build(); });
    build();
}

void TerrainScreen::build() {
    // The first bind may call back before the second binding exists, and build reads both, so it
    // does nothing until both are bound.
    if (!m_incidents.isBound() || !m_sorties.isBound())
        return;
    const QDateTime now = app_clock::now().toLocalTime();
    m_date->setText(QLocale(QLocale::French, QLocale::France).toString(now, u"dddd d MMMM"_s));
    const QString today = terrain_screen::today();
    // Until loaded, and after a failed load, a list counts as empty.
    const AsyncValue<QList<IncidentItem>>& incidents = m_incidents.value();
    const AsyncValue<QList<SortieMateriel>>& sorties = m_sorties.value();
    QList<IncidentItem> ofToday;
    if (incidents.display() == AsyncDisplay::Data)
        for (const IncidentItem& i : incidents.value())
            if (terrain_screen::isToday(i.createdAt, today))
                ofToday << i;
    // Newest first; being stable, the sort keeps the stored order for equal times. 09:00, 14:30,
    // 11:15 becomes 14:30, 11:15, 09:00.
    std::stable_sort(ofToday.begin(), ofToday.end(),
                     [](const IncidentItem& a, const IncidentItem& b) { return a.createdAt > b.createdAt; });
    int exits = 0;
    // Counts records, not pieces: one exit with a quantite of 12 adds 1.
    if (sorties.display() == AsyncDisplay::Data)
        exits =
            int(std::count_if(sorties.value().cbegin(), sorties.value().cend(), [&](const SortieMateriel& s) {
                return terrain_screen::isToday(s.createdAt, today);
            }));

    auto* layout = static_cast<QVBoxLayout*>(m_body->layout());
    clearLayout(layout);
    auto* statsRow = new QWidget;
    auto* stats = new QHBoxLayout(statsRow);
    stats->setContentsMargins(0, 0, 0, 0);
    // With no incident the card takes the success colour; from one on it is red.
    stats->addWidget(statCard(u"statIncidents"_s, event_icons::warning, int(ofToday.size()),
                              u"Incidents\naujourd'hui"_s,
                              ofToday.isEmpty() ? AppColors::of(this).success : kFieldRed));
    stats->addWidget(
        statCard(u"statSorties"_s, event_icons::inventory, exits, u"Sorties\nmatériel"_s, kFieldBlue));
    layout->addWidget(statsRow);
    auto* headRow = new QWidget;
    auto* head = new QHBoxLayout(headRow);
    head->setContentsMargins(0, 12, 0, 0);
    head->addWidget(colourLabel(u"Incidents du jour"_s, role(&AppColorsData::gold), 16, true), 1);
    if (!ofToday.isEmpty()) {
        QLabel* count = colourLabel(QString::number(ofToday.size()) + u" signalé(s)"_s,
                                    role(&AppColorsData::textMuted), 13);
        count->setObjectName(u"compteIncidents"_s);
        head->addWidget(count);
    }
    layout->addWidget(headRow);
    if (ofToday.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(u"aucunIncident"_s);
        auto* col = new QVBoxLayout(empty);
        col->setContentsMargins(0, 24, 0, 24);
        col->addWidget(new IconLabel(event_icons::checkCircle, 44, &AppColorsData::success), 0,
                       Qt::AlignHCenter);
        QLabel* none = colourLabel(u"Aucun incident aujourd'hui"_s, role(&AppColorsData::textMuted), 14);
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none);
        layout->addWidget(empty);
    }
    // The callback captures neither the screen nor the card, since the confirmation may end after
    // both are gone; it works from the incident passed by value. A successful delete invalidates
    // the provider, and the card disappears through the next build.
    for (const IncidentItem& i : std::as_const(ofToday))
        layout->addWidget(new _IncidentCard(i, [](IncidentItem gone) {
            try {
                terrain_screen::supprimerIncident(gone.id);
            } catch (...) {
                // An unreadable list is left as it is; the card stays.
            }
        }));
}

// The sheet hands back the finished item, and only the storage call sits here; ajouterIncident
// invalidates the provider, which is how the new card appears. The callback holds no pointer to
// the screen.
void TerrainScreen::_showIncidentSheet() {
    auto* sheet = new _IncidentSheet([](IncidentItem item) {
        try {
            terrain_screen::ajouterIncident(item);
        } catch (...) {
            // An unreadable list is left as it is.
        }
    });
    // The sheet is passed as a parameter because the lambda is gone once this statement ends,
    // while the coroutine goes on waiting for the sheet.
    [](SheetScaffold* s) -> QCoro::Task<> { co_await s->openAsSheet(); }(sheet);
}

// Same path as for incidents, but a new exit shows up only in the statSorties count, as exits have
// no list of their own on this page.
void TerrainScreen::_showSortieSheet() {
    auto* sheet = new _SortieSheet([](SortieMateriel sortie) {
        try {
            terrain_screen::ajouterSortie(sortie);
        } catch (...) {
            // An unreadable list is left as it is.
        }
    });
    [](SheetScaffold* s) -> QCoro::Task<> { co_await s->openAsSheet(); }(sheet);
}

void TerrainScreen::_openScanner() {
    // The modal starts its scanner in the constructor, so it is created only when there is a
    // navigator to show it.
    if (Navigator* nav = Navigator::instance())
        nav->push(new _ScannerModal);
}
