/*
 * Runs an entrance gate on two pages: an idle page with counters, and a camera page where each
 * code read leads to an answer on a sliding card. A detection passes through _onDetect, check and
 * setResult; m_busy is up from the first to just before the last, and detections in between are
 * dropped, not queued. m_lastCode holds back a badge still in front of the camera until the answer
 * is cleared. Handlers that change what is seen set members first and then call refresh, which
 * copies them to the widgets. The agent's name lives outside the screen, so it outlasts any one
 * instance.
 */
#include "features/evenement/screens/qr_gate_screen.h"

#include "core/api/api_client.h"
#include "core/session/session_events.h"
#include "features/evenement/event_icons.h"
#include "features/evenement/screens/event_widgets.h"
#include "platform/scanner/code_scanner.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/camera_view.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace event_widgets;
using namespace std::chrono_literals;

// The camera picture, darkened around the scan window whose corners show the state.
class _ScanView : public CameraView {
public:
    // The outer optional says whether there is an error, the inner one whether it came with a
    // text. Empty outer: the camera runs. Outer set with an empty inner: the default French text
    // is shown. Both set: the given text is shown.
    void setCameraError(const std::optional<std::optional<QString>>& error) {
        m_error = error;
        update();
    }
    // Both flags only choose the colour of the window's corners; the picture is not affected.
    void setState(bool paused, bool busy) {
        m_paused = paused;
        m_busy = busy;
        update();
    }
    // The text shown in place of the camera, empty while it runs.
    QString errorText() const {
        if (!m_error)
            return {};
        return m_error->value_or(u"Erreur caméra\nVérifiez les permissions"_s);
    }

protected:
    // The order of painting matters: picture, error text, shade, corners. The corners come last so
    // that the shade does not dim them.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintPicture(p, !m_error);
        if (m_error) {
            p.setPen(Qt::white);
            p.setFont(materialIconFont(48));
            const QRect icon(0, height() / 2 - 80, width(), 56);
            p.drawText(icon, Qt::AlignCenter, materialIcon(event_icons::noPhotography));
            // Back from the icon font to the widget's own, or the message would be drawn with the
            // icon font.
            p.setFont(font());
            p.drawText(QRect(20, icon.bottom() + 8, width() - 40, 80),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, errorText());
        }
        // 68 % of the width, kept inside a landscape window too.
        const qreal side = std::min(width(), height()) * 0.68;
        // The window's centre sits at 42 % of the height, a little above the middle. In a view of
        // 400 x 800, side is 272, so the window starts at x = 64 and y = 336 - 136 = 200.
        const QRectF window((width() - side) / 2, height() * 0.42 - side / 2, side, side);
        QPainterPath shade;
        shade.addRect(rect());
        QPainterPath hole;
        hole.addRoundedRect(window, 18, 18);
        // Taking the hole out of the full rectangle leaves the picture inside the window at its
        // own brightness.
        p.fillPath(shade.subtracted(hole), QColor(0, 0, 0, 150));
        // Pause is looked at before busy: when the gate is paused during a check, the corners turn
        // grey, not gold.
        const QColor corner = m_paused ? QColor(Qt::gray)
                              : m_busy ? AppColors::of(this).gold
                                       : QColor(Qt::white);
        p.setPen(QPen(corner, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const qreal r = 18, len = 8;
        // sx and sy point from the corner c into the window, so one routine draws all four
        // corners. With c at (64, 200) and both at 1, the line goes from (64, 226) to (64, 218),
        // bends to (82, 200) with c as control point, and ends at (90, 200).
        const auto cornerPath = [&](QPointF c, int sx, int sy) {
            QPainterPath path;
            path.moveTo(c.x(), c.y() + sy * (r + len));
            path.lineTo(c.x(), c.y() + sy * r);
            path.quadTo(c, QPointF(c.x() + sx * r, c.y()));
            path.lineTo(c.x() + sx * (r + len), c.y());
            p.drawPath(path);
        };
        cornerPath(window.topLeft(), 1, 1);
        cornerPath(window.topRight(), -1, 1);
        cornerPath(window.bottomLeft(), 1, -1);
        cornerPath(window.bottomRight(), -1, -1);
    }

private:
    std::optional<std::optional<QString>> m_error;
    bool m_paused = false;
    bool m_busy = false;
};

// The answer of the last check, in the success or error colour.
class _ResultCard : public QFrame {
public:
    explicit _ResultCard(QWidget* parent)
        : QFrame(parent), m_icon(new IconLabel(event_icons::checkCircle, 40, QColor(Qt::white))),
          m_title(colourLabel(QString(), fixed(Qt::white), 18, true)),
          m_name(colourLabel(QString(), fixed(Qt::white), 16, true)),
          m_details(colourLabel(QString(), fixed(Qt::white), 13)), m_badge(plainLabel()),
          m_slide(new QPropertyAnimation(this, "pos", this)) {
        setObjectName(u"resultat"_s);
        m_title->setObjectName(u"titre"_s);
        m_name->setObjectName(u"nom"_s);
        m_details->setObjectName(u"details"_s);
        m_badge->setObjectName(u"badge"_s);
        // A name or a reason of any length keeps the card within the view.
        showInLines(m_name, QString(), 3);
        showInLines(m_details, QString(), 4);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(14);
        row->addWidget(m_icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        for (QLabel* l : {m_title, m_name, m_details})
            texts->addWidget(l);
        texts->addWidget(m_badge, 0, Qt::AlignLeft);
        row->addLayout(texts, 1);
        m_slide->setDuration(280);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        // One follower for the card's life: the badge shown last takes the theme's colours.
        followPalette(m_badge, [this](const AppColorsData& c) { return badgeSheet(m_badgeCode, c); });
        // Placed again whenever the view it lies over changes size.
        parent->installEventFilter(this);
        // Hidden explicitly, so that showing the view does not bring up an empty card with it.
        hide();
    }

    // Hides QWidget::show by name, hence the qualified call further down. It may be called while
    // an earlier answer is still up: the texts are replaced and the slide starts again from below.
    void show(const _ScanResult& r) {
        m_success = r.success;
        // The staff flag is looked at before success, here and for the title, so a staff answer
        // keeps its own icon and title whatever the outcome. The background colour still follows
        // success.
        m_icon->setCodepoint(r.staff     ? event_icons::badge
                             : r.success ? event_icons::check
                                         : event_icons::close);
        m_title->setText(r.staff     ? u"Pointage personnel"_s
                         : r.success ? u"Accès autorisé"_s
                                     : u"Accès refusé"_s);
        showInLines(m_name, r.name, 3);
        showInLines(m_details, r.details.value_or(QString()), 4);
        // Details that are present but empty keep their line; only missing ones take it away.
        m_details->setVisible(r.details.has_value());
        const bool badge = r.badge && !r.badge->isEmpty();
        m_badge->setVisible(badge);
        if (badge) {
            // Stored before refreshPalette, because the follower set in the constructor reads
            // m_badgeCode to choose the colour.
            m_badgeCode = *r.badge;
            m_badge->setText(gate_checkin::badgeLabel(m_badgeCode));
            refreshPalette(m_badge);
        }
        // Shown before it is placed: a hidden label hears of its width only
        // once shown. All before the first frame.
        m_slide->stop();
        QWidget::show();
        // The card became a child of the view before the buttons laid over it did, so they would
        // otherwise be painted on top of it.
        raise();
        fit();
        // Read after fit, once the size has settled. In a view of 400 x 800 with a card 110 high,
        // the slide goes from (16, 800), just under the lower edge, to (16, 520).
        const QRect target = geometry();
        m_slide->setStartValue(QPoint(target.x(), parentWidget()->height()));
        m_slide->setEndValue(target.topLeft());
        m_slide->start();
    }

protected:
    // Placed until it holds: a placing takes the height of the texts cut to
    // the width the one before gave them.
    void fit() {
        // The first round always places the card and runs its layout, even when the geometry
        // already matches; later rounds stop once place gives the same rectangle again. Four
        // rounds at most, so that texts asking for a new height each time cannot keep it looping.
        for (int i = 0; i < 4; ++i) {
            const QRect target = place();
            if (i > 0 && target == geometry())
                return;
            setGeometry(target);
            // Done at once rather than on the next event, so that the labels have their new width
            // before place reads their height again.
            layout()->activate();
        }
    }

    // Centred near the bottom of the view, at most 520 wide, as tall as its texts need.
    QRect place() const {
        // A view 400 wide gives a card of 368 at x = 16; one 800 wide gives the maximum of 520 at
        // x = 140. The card is at least 110 high with 170 left free below it. In a view only 250
        // high that would put it at -30, so it is held at 0.
        const QWidget* view = parentWidget();
        const int width = std::min(view->width() - 32, 520);
        // The texts cut to lines do not wrap: their height is their lines'.
        const int texts = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                        : layout()->totalSizeHint().height();
        const int height = std::max(110, texts);
        return QRect((view->width() - width) / 2, std::max(0, view->height() - height - 170), width, height);
    }

    // Watches the parent, as the constructor asked. The event is passed on to the base class in
    // every case, so the view still handles its own resize.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
            // Stopped first, or its next step would pull the card towards the end point worked out
            // for the old size. A hidden card is left alone, since show places it anyway.
            m_slide->stop();
            fit();
        }
        return QFrame::eventFilter(watched, event);
    }

    // Its texts need another height once placed (a theme's font, a style
    // polished late): placed again, a slide going on ending where it now
    // stands, so that no line is cut at its edge.
    bool event(QEvent* event) override {
        const bool done = QFrame::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible()) {
            // Kept because fit moves the card straight to its final place. Say it is at y = 600,
            // sliding to 520, and grows by 20: fit puts it at 500, the slide's end becomes 500,
            // and the card goes back to 600 to carry on from there without a jump.
            const QPoint at = pos();
            const bool sliding = m_slide->state() == QAbstractAnimation::Running;
            fit();
            if (sliding) {
                m_slide->setEndValue(pos());
                move(at);
            }
        }
        return done;
    }

    static QString badgeSheet(const QString& code, const AppColorsData& c) {
        return u"color: #ffffff; background: %1; border-radius: 8px; padding: 2px 8px; font-size: 12px; "
               u"font-weight: 700;"_s.arg(cssColor(gate_checkin::badgeColour(code, c)));
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColorsData c = AppColors::of(this);
        p.setPen(Qt::NoPen);
        // The colours are looked up at each painting, so a repaint after a change of theme is
        // enough to update the card.
        p.setBrush(underWhiteText(m_success ? c.success : c.error));
        p.drawRoundedRect(rect(), 18, 18);
    }

private:
    IconLabel* m_icon;
    QLabel* m_title;
    QLabel* m_name;
    QLabel* m_details;
    QLabel* m_badge;
    // Kept after show returns, because the palette follower needs it again each time the theme
    // changes.
    QString m_badgeCode;
    QPropertyAnimation* m_slide;
    bool m_success = false;
};

namespace {

// A count on a tinted pill, with its icon when it has one; it shows, it does not act.
QToolButton* pill(const QString& name, QColor AppColorsData::*colour, char32_t icon = 0) {
    // A tool button rather than a label, because it can put an icon beside its text. An icon of 0
    // means none.
    auto* p = new QToolButton;
    p->setObjectName(name);
    p->setAttribute(Qt::WA_TransparentForMouseEvents);
    p->setFocusPolicy(Qt::NoFocus);
    if (icon) {
        p->setIcon(materialQIcon(icon, Qt::white, 14));
        p->setIconSize(QSize(14, 14));
        p->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // The pointer to the colour's member is captured, not a colour, so each palette handed in
    // supplies its own value.
    followPalette(p, [colour](const AppColorsData& c) {
        return u"color: #ffffff; background: %1; border: none; border-radius: 12px; padding: 3px 10px; font-weight: 700;"_s
            .arg(cssColor(withAlpha(c.*colour, 0.85)));
    });
    return p;
}

// Leaves the icon to the caller or to refresh. As these buttons carry no text, the tip is also the
// name given to assistive tools.
QToolButton* roundButton(const QString& name, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Adds a number over its caption as one equal share of row, and returns the number's label so that
// refresh can write to it.
QLabel* idleFigure(QVBoxLayout* into, const QString& name, const QString& label,
                   QColor AppColorsData::*colour, QHBoxLayout* row) {
    auto* box = new QVBoxLayout;
    QLabel* value = colourLabel(u"0"_s, role(colour), 22, true);
    value->setObjectName(name);
    value->setAlignment(Qt::AlignCenter);
    QLabel* caption = colourLabel(label, role(colour), 12);
    caption->setAlignment(Qt::AlignCenter);
    box->addWidget(value);
    box->addWidget(caption);
    row->addLayout(box, 1);
    (void)into;
    return value;
}

} // namespace

namespace {

// The agent on duty, kept while the application runs (a gate left for
// another screen and opened again scans under the same name) and until the
// session ends.
QString& agentOnDuty() {
    // Built on the first call and never deleted: the connection has no receiver that would end it,
    // so the string it writes to must live as long as the process. Callers get a reference and can
    // assign through it, which is how _editAgent renames the agent.
    static QString* agent = [] {
        auto* name = new QString(u"Agent"_s);
        QObject::connect(&SessionEvents::instance(), &SessionEvents::sessionCleared,
                         [name] { *name = u"Agent"_s; });
        return name;
    }();
    return *agent;
}

} // namespace

// Members are initialised in the order the header declares them, not the order written here.
// m_card takes m_scan as its parent, so m_scan must stay declared before it.
QrGateScreen::QrGateScreen(QWidget* parent)
    : QWidget(parent), m_bar(new AppBar(u"QR Gate"_s)), m_views(new QStackedWidget),
      m_idleCounters(new QFrame), m_scan(new _ScanView), m_agentChip(new QPushButton),
      m_pillAccepted(pill(u"acceptes"_s, &AppColorsData::success)),
      m_pillRefused(pill(u"refuses"_s, &AppColorsData::error)),
      m_pillPersonnel(pill(u"arriveesPersonnel"_s, &AppColorsData::info, event_icons::badge)),
      m_pillPrestataires(pill(u"arriveesPrestataires"_s, &AppColorsData::warning, event_icons::handshake)),
      m_torch(roundButton(u"torche"_s, u"Lampe"_s)), m_pause(roundButton(u"pause"_s, u"Pause"_s)),
      m_hint(colourLabel(QString(), fixed(Qt::white), 13)), m_checking(new QWidget),
      m_card(new _ResultCard(m_scan)) {
    setObjectName(u"qrGate"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_views, 1);

    // Idle view.
    auto* idle = new QWidget;
    idle->setObjectName(u"vueAttente"_s);
    auto* column = new QVBoxLayout(idle);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new IconLabel(event_icons::qrCodeScanner, 88, &AppColorsData::gold), 0,
                      Qt::AlignHCenter);
    QLabel* heading = textLabel(u"Scanner QR Gate"_s, TextStyle::HeadlineSmall);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    QLabel* intro = textLabel(u"Scannez les badges des invités pour valider\nleur entrée à l'événement."_s,
                              TextStyle::BodyMuted);
    intro->setAlignment(Qt::AlignCenter);
    column->addWidget(intro);

    // The member is declared as a plain QWidget; the cast holds because the initialiser list
    // creates a QFrame.
    auto* counters = static_cast<QFrame*>(m_idleCounters);
    counters->setObjectName(u"compteurs"_s);
    counters->setProperty("card", u"true"_s);
    auto* countersColumn = new QVBoxLayout(counters);
    auto* figures = new QHBoxLayout;
    m_idleAccepted =
        idleFigure(countersColumn, u"invitesOk"_s, u"Invités ✓"_s, &AppColorsData::success, figures);
    m_idleRefused =
        idleFigure(countersColumn, u"refusesTotal"_s, u"Refusés"_s, &AppColorsData::error, figures);
    m_idleTotal = idleFigure(countersColumn, u"total"_s, u"Total"_s, &AppColorsData::textMuted, figures);
    countersColumn->addLayout(figures);
    auto* arrivals = new QHBoxLayout;
    m_idlePersonnel = colourLabel(QString(), role(&AppColorsData::info), 13, true);
    m_idlePersonnel->setObjectName(u"personnel"_s);
    m_idlePrestataires = colourLabel(QString(), role(&AppColorsData::warning), 13, true);
    m_idlePrestataires->setObjectName(u"prestataires"_s);
    arrivals->addStretch(1);
    arrivals->addWidget(m_idlePersonnel);
    arrivals->addWidget(m_idlePrestataires);
    arrivals->addStretch(1);
    countersColumn->addLayout(arrivals);
    column->addWidget(counters);

    auto* agent = new QFrame;
    agent->setObjectName(u"agent"_s);
    agent->setProperty("card", u"true"_s);
    auto* agentRow = new QHBoxLayout(agent);
    agentRow->addWidget(new IconLabel(event_icons::person, 22, &AppColorsData::gold));
    auto* agentTexts = new QVBoxLayout;
    agentTexts->addWidget(textLabel(u"Agent en poste"_s, TextStyle::BodySmall));
    m_idleAgent = textLabel(agentOnDuty(), TextStyle::TitleMedium);
    m_idleAgent->setObjectName(u"nomAgent"_s);
    // The session's end resets the agent: the open screen shows the name the
    // next scans go under, not the last session's. Queued so that the name is
    // reset before it is shown again.
    connect(&SessionEvents::instance(), &SessionEvents::sessionCleared, this, &QrGateScreen::refresh,
            Qt::QueuedConnection);
    agentTexts->addWidget(m_idleAgent);
    agentRow->addLayout(agentTexts, 1);
    auto* edit = roundButton(u"modifierAgent"_s, u"Modifier l'agent"_s);
    edit->setIcon(materialQIcon(event_icons::edit, AppColors::textMuted(), 20));
    agentRow->addWidget(edit);
    connect(edit, &QToolButton::clicked, this, &QrGateScreen::_editAgent);
    column->addWidget(agent);

    auto* start =
        new QPushButton(materialQIcon(event_icons::qrCodeScanner, Qt::white, 20), u"Démarrer le scan"_s);
    start->setObjectName(u"demarrer"_s);
    start->setMinimumHeight(50);
    connect(start, &QPushButton::clicked, this, &QrGateScreen::_startScanning);
    column->addWidget(start);
    column->addStretch(2);
    // Added first, so this is page 0 and the scanning view added later is page 1. refresh selects
    // the pages by these numbers, so the order must not change.
    m_views->addWidget(idle);

    // Scanning view: the camera with its bars laid over it.
    auto* over = new QVBoxLayout(m_scan);
    // The result card is a child of the same view but no part of this layout: it places itself.
    over->setContentsMargins(12, 12, 12, 16);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_agentChip->setObjectName(u"agentChip"_s);
    m_agentChip->setCursor(Qt::PointingHandCursor);
    followPalette(m_agentChip, [](const AppColorsData&) {
        return u"QPushButton { color: #ffffff; background: rgba(0,0,0,140); border-radius: 16px; padding: 6px 12px; }"_s;
    });
    connect(m_agentChip, &QPushButton::clicked, this, &QrGateScreen::_editAgent);
    top->addWidget(m_agentChip);
    for (QToolButton* p : {m_pillAccepted, m_pillRefused, m_pillPersonnel, m_pillPrestataires})
        top->addWidget(p);
    top->addStretch(1);
    top->addWidget(m_torch);
    // The click only passes the request on; the icon changes when the scanner reports
    // torchChanged, which runs refresh. Until the first start there is no scanner to ask.
    connect(m_torch, &QToolButton::clicked, this, [this] {
        if (m_scanner)
            m_scanner->toggleTorch();
    });
    auto* close = roundButton(u"arreter"_s, u"Arrêter"_s);
    close->setIcon(materialQIcon(event_icons::close, Qt::white, 24));
    connect(close, &QToolButton::clicked, this, &QrGateScreen::_stopScanning);
    top->addWidget(close);
    over->addLayout(top);
    over->addStretch(1);

    m_checking->setObjectName(u"verification"_s);
    auto* checking = new QHBoxLayout(m_checking);
    checking->addStretch(1);
    checking->addWidget(new ProgressRing(16, 2, QColor(Qt::white)));
    checking->addWidget(colourLabel(u"Vérification en cours…"_s, fixed(Qt::white), 13));
    checking->addStretch(1);
    over->addWidget(m_checking);
    // The fixed size of 68 and the radius of 34 in the style sheet go together: half the side
    // makes the button a circle.
    m_pause->setIconSize(QSize(36, 36));
    m_pause->setFixedSize(68, 68);
    // Reads m_paused when it runs, so a change of that flag shows only after refreshPalette, which
    // refresh calls.
    followPalette(m_pause, [this](const AppColorsData& c) {
        return u"QToolButton { background: %1; border-radius: 34px; }"_s.arg(
            m_paused ? cssColor(c.gold) : u"rgba(255,255,255,60)"_s);
    });
    over->addWidget(m_pause, 0, Qt::AlignHCenter);
    connect(m_pause, &QToolButton::clicked, this, &QrGateScreen::_togglePause);
    m_hint->setObjectName(u"consigne"_s);
    m_hint->setAlignment(Qt::AlignCenter);
    over->addWidget(m_hint);
    m_views->addWidget(m_scan);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &QrGateScreen::_onLifecycle);
    // Fills the texts and icons left empty above and hides what has nothing to show yet, such as
    // the checking row.
    refresh();
}

// Defined here and not in the header because the unique_ptr needs the complete CodeScanner type to
// delete it, and the header only declares that class.
QrGateScreen::~QrGateScreen() {
    if (m_scanner)
        m_scanner->stop();
}

// Copies the members to the widgets and changes no member, so it can be called at any time and any
// number of times. The result card is not its concern: setResult and clearResult show and hide it.
void QrGateScreen::refresh() {
    const Counts& c = m_counts;
    m_views->setCurrentIndex(m_scanning ? 1 : 0);
    m_bar->setVisible(!m_scanning);
    // The block of counters stays hidden until something has been counted.
    m_idleCounters->setVisible(c.acceptes > 0 || c.refuses > 0 || c.personnel > 0 || c.prestataires > 0);
    m_idleAccepted->setText(QString::number(c.acceptes));
    m_idleRefused->setText(QString::number(c.refuses));
    // Staff and supplier arrivals are not added, since check has already counted each answer as
    // accepted or refused. Five accepted, two of them staff, and one refused give a total of 6,
    // with 2 shown as staff.
    m_idleTotal->setText(QString::number(c.acceptes + c.refuses));
    m_idlePersonnel->setText(u"Personnel : "_s + QString::number(c.personnel));
    m_idlePersonnel->setVisible(c.personnel > 0);
    m_idlePrestataires->setText(u"Prestataires : "_s + QString::number(c.prestataires));
    m_idlePrestataires->setVisible(c.prestataires > 0);
    m_idleAgent->setText(agentOnDuty());

    m_agentChip->setText(agentOnDuty());
    m_agentChip->setIcon(materialQIcon(event_icons::person, Qt::white, 16));
    m_pillAccepted->setText(u"✓ "_s + QString::number(c.acceptes));
    m_pillRefused->setText(u"✗ "_s + QString::number(c.refuses));
    m_pillPersonnel->setText(QString::number(c.personnel));
    m_pillPersonnel->setVisible(c.personnel > 0);
    m_pillPrestataires->setText(QString::number(c.prestataires));
    m_pillPrestataires->setVisible(c.prestataires > 0);
    // Before the first start there is no scanner, and the torch counts as off.
    const bool torch = m_scanner && m_scanner->torchOn();
    m_torch->setIcon(materialQIcon(torch ? event_icons::flashOn : event_icons::flashOff,
                                   torch ? AppColors::gold() : QColor(Qt::white), 24));
    m_pause->setIcon(materialQIcon(m_paused ? event_icons::playArrow : event_icons::pause, Qt::white, 36));
    refreshPalette(m_pause);
    m_hint->setText(m_paused ? u"En pause — Appuyer pour reprendre"_s : u"Pointer vers un badge QR"_s);
    m_checking->setVisible(m_busy);
    m_scan->setState(m_paused, m_busy);
    m_scan->setCameraError(m_cameraError);
}

// A reference to the shared name, not a copy: a rename or the end of the session changes what the
// caller sees through it.
const QString& QrGateScreen::agentNom() const {
    return agentOnDuty();
}

// The view holds the error it was given at the last refresh, so that is what this returns.
QString QrGateScreen::cameraErrorText() const {
    return m_scan->errorText();
}

void QrGateScreen::_startScanning() {
    // Made at the first start and then kept, so that these connections are made once. Connecting
    // again at each start would deliver every detection several times.
    if (!m_scanner) {
        m_scanner = platform::createScanner();
        connect(m_scanner.get(), &CodeScanner::detected, this, &QrGateScreen::_onDetect);
        // Frames go straight to the view and do not pass through refresh, which would redo every
        // text and icon for each picture.
        connect(m_scanner.get(), &CodeScanner::frame, m_scan, &_ScanView::setPicture);
        connect(m_scanner.get(), &CodeScanner::torchChanged, this, [this] { refresh(); });
        connect(m_scanner.get(), &CodeScanner::startFailed, this,
                [this](const std::optional<QString>& message) {
                    // Sets the outer optional even when message is empty, so a failure without a
                    // text still counts as an error and gets the default wording.
                    m_cameraError.emplace(message);
                    refresh();
                });
    }
    // Cleared before start, so that a failure reported while start runs is not wiped out
    // afterwards.
    m_cameraError.reset();
    m_scanner->start();
    // The counts are left as they are: they add up over the life of the screen, across stops and
    // starts.
    m_scanning = true;
    m_paused = false;
    m_lastCode.reset();
    refresh();
}

// The scanner is stopped but kept for the next start. A check still waiting for its answer is not
// cancelled: m_busy stays up until it ends, and the answer is still counted.
void QrGateScreen::_stopScanning() {
    if (m_scanner)
        m_scanner->stop();
    m_scanning = false;
    m_paused = false;
    clearResult();
    refresh();
}

// Pausing leaves the scanning page open, along with any answer on show and its timer.
void QrGateScreen::_togglePause() {
    if (!m_scanner)
        return;
    if (m_paused) {
        m_scanner->start();
        m_paused = false;
        // Forgotten on resuming, so that the badge last read can be checked again at once.
        m_lastCode.reset();
    } else {
        m_scanner->stop();
        m_paused = true;
    }
    refresh();
}

void QrGateScreen::_onLifecycle(Qt::ApplicationState state) {
    if (!m_scanner || !m_scanning)
        return;
    // An inactive application, for instance one that has lost the focus, does not count as away
    // and keeps its camera.
    const bool away = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    // The flag makes the camera stop once per absence: going from hidden to suspended does not
    // stop it again, and the first state that is not away starts it.
    if (away && !m_hiddenByLifecycle) {
        m_hiddenByLifecycle = true;
        m_scanner->stop();
    } else if (!away && m_hiddenByLifecycle) {
        m_hiddenByLifecycle = false;
        // A gate paused by the agent stays paused on return; only _togglePause starts its camera
        // again.
        if (!m_paused)
            m_scanner->start();
    }
}

void QrGateScreen::_editAgent() {
    // The lambda captures nothing and takes the screen as a parameter, because parameters are kept
    // in the coroutine's frame while captures would die with the temporary lambda at the first
    // suspension. The QPointer turns null if the screen is destroyed while the dialog is open.
    [](QPointer<QrGateScreen> self) -> QCoro::Task<> {
        auto* dialog = new SheetScaffold(u"Nom de l'agent"_s);
        dialog->setObjectName(u"dialogueAgent"_s);
        auto* field = new QLineEdit(agentOnDuty());
        field->setObjectName(u"nomAgent"_s);
        field->setPlaceholderText(u"Ex : Awa Koné"_s);
        // A blank name is refused under the field: the dialog stays open, never
        // closing as if the name had been taken.
        auto* caption = new CaptionedField(QString(), field, checks::required(field, u"Requis"_s));
        dialog->column()->addWidget(caption);
        QPushButton* cancel = dialog->addAction(u"Annuler"_s);
        QPushButton* ok = dialog->addAction(u"Valider"_s, QString());
        ok->setObjectName(u"valider"_s);
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
        QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, field, caption] {
            if (caption->validate())
                dialog->close(field->text());
        });
        // Enter validates wherever the focus is while the dialog shows (a click
        // on its frame, its buttons' row or beside it moves the focus off the
        // field); a click beside the dialog keeps the name being typed, which
        // only "Annuler" or Escape drops. A focused button of the dialog does
        // what it says: Enter on "Annuler" cancels.
        QObject::connect(field, &QLineEdit::returnPressed, ok, &QPushButton::click);
        // Qt treats Return on the main keyboard and Enter on the keypad as two keys, so each needs
        // its shortcut.
        for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
            auto* enter = new QShortcut(key, dialog);
            enter->setContext(Qt::WindowShortcut);
            QObject::connect(enter, &QShortcut::activated, dialog, [dialog, ok] {
                // The shortcut covers the whole window, so it must do nothing once the dialog is
                // no longer on show.
                if (!dialog->isVisible())
                    return;
                auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
                if (focused && dialog->isAncestorOf(focused))
                    focused->click();
                else
                    ok->click();
            });
        }
        auto* escape = new QShortcut(QKeySequence::Cancel, dialog);
        // Narrower than the Enter shortcuts: Escape works only while the focus is within the
        // dialog.
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
        // Typed keys go to the field, not to the scanner: the dialog hands its focus on.
        dialog->setFocusProxy(field);
        field->selectAll();
        const QVariant result = co_await dialog->openAsDialog(false);
        // The dialog may have stayed open longer than the screen lived. Without a valid result the
        // current name stays.
        if (!self || !result.isValid())
            co_return;
        agentOnDuty() = result.toString().trimmed();
        self->refresh();
    }(this);
}

// Only the first code of a reading is used. Whatever arrives during a check or a pause is lost and
// has to be shown again.
void QrGateScreen::_onDetect(const QStringList& codes) {
    if (m_busy || m_paused || codes.isEmpty())
        return;
    // Blanks a keyboard scanner or a typing hand puts around the code are no
    // part of it; an accent it sends decomposed is the same letter.
    const QString value = codes.first().trimmed().normalized(QString::NormalizationForm_C);
    // An empty m_lastCode equals no value, so the first reading passes. While the answer for code
    // A is on show, A is ignored but another code B is accepted, and its answer replaces A's.
    if (value.isEmpty() || m_lastCode == value)
        return;
    // Set before check is called: a check settled on the device has already shown its answer by
    // the time the call returns, with m_busy down again.
    m_lastCode = value;
    m_busy = true;
    refresh();
    check(value);
}

namespace {

// A check on the device; a store that cannot be read or written gives a
// failure, so the gate never stays busy.
template <class Check> std::optional<gate_checkin::CheckIn> offlineCheck(Check check) {
    // An empty answer from check is passed on as it is, and the caller then asks the backend. Only
    // an exception becomes an answer here, with its message as the details.
    try {
        return check(app_clock::now());
    } catch (const std::exception& e) {
        return gate_checkin::CheckIn{{false, u"Erreur"_s, std::nullopt, QString::fromUtf8(e.what()), false},
                                     false};
    }
}

} // namespace

// Takes the code by value, since the coroutine can outlive the caller's string while it waits for
// the backend.
QCoro::Task<> QrGateScreen::check(QString code) {
    QPointer<QrGateScreen> self(this);
    _ScanResult result;
    // The prefixes in any case, as the rest of the code (a scanner with Caps Lock on).
    const bool staff = code.startsWith(u"PERS_"_s, Qt::CaseInsensitive);
    std::optional<gate_checkin::CheckIn> local;
    // Whatever the prefix, an empty local leads to the backend. For example "pers_12" goes to
    // personnel, "PREST_3" to prestataire and "TKT_5" to ticket, while "ABC" matches none and
    // leaves local empty.
    if (staff || code.startsWith(u"PREST_"_s, Qt::CaseInsensitive))
        local = offlineCheck([&](const QDateTime& now) {
            return staff ? gate_checkin::personnel(code, now) : gate_checkin::prestataire(code, now);
        });
    else if (code.startsWith(u"TKT_"_s, Qt::CaseInsensitive))
        local = offlineCheck([&](const QDateTime& now) { return gate_checkin::ticket(code, now); });
    if (local) {
        result = local->result;
        // Every arrival that is not staff goes to prestataires. Ticket answers pass through here
        // too, so this relies on them not reporting an arrival.
        if (local->arrival)
            ++(staff ? m_counts.personnel : m_counts.prestataires);
    } else {
        // Only what the device does not know goes to the backend.
        result = co_await gate_checkin::checkOnline(code, agentOnDuty());
        // The screen may have been destroyed during the wait, and everything below touches its
        // members.
        if (!self)
            co_return;
    }
    // Each finished check adds to exactly one of the two, which is what lets refresh work out the
    // total as their sum.
    ++(result.success ? m_counts.acceptes : m_counts.refuses);
    // Lowered before setResult, whose refresh reads it; otherwise the checking row would stay on
    // show beside the answer.
    m_busy = false;
    setResult(result);
}

void QrGateScreen::setResult(_ScanResult result) {
    m_result = std::move(result);
    m_card->show(*m_result);
    // One clearing per shown result: a newer result restarts it, an older one never clears it.
    m_clear = app_clock::clock().start(3000ms, false, this, [this] {
        // The last code goes with the answer, so a badge still held up is checked again once the 3
        // seconds are over. No refresh is needed, as it draws neither of them.
        m_result.reset();
        m_lastCode.reset();
        m_card->hide();
    });
    refresh();
}

// Clears the same state as the timer would, but at once, and drops the timer so that it cannot
// fire on a later answer. The caller is left to run refresh.
void QrGateScreen::clearResult() {
    m_clear.reset();
    m_result.reset();
    m_lastCode.reset();
    m_card->hide();
}
