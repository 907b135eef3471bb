/*
 * Draws a round button over the pages for the tills that still have unpaid orders, and turns taps
 * and drags on it into actions on those tills. refresh() takes the list from PosSessions each time
 * the store signals a change; painting, tapping and dropping work from that list. place() moves
 * the widget, to the drag position while there is one and otherwise to the stored fractions of the
 * host's area. A press, its moves and its release share m_pressed, m_drag and m_overTarget, which
 * endDrag() resets together.
 */
#include "features/pos/selling/pos_floating_bubble.h"
#include "core/format/bidi_text.h"
#include "features/pos/pos_icons.h"

#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/floating_layer.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kPos = 0xf17e;
constexpr char32_t kChevron = 0xe5cc;
constexpr int kTarget = 64;
constexpr int kTargetBottom = 56;
constexpr double kTargetRadius = 60;

// The server's key is left out when the session has none, so the page that opens gets a missing
// key and not a null value.
routes::Args argsOf(const PosSession& session) {
    routes::Args args{{u"caisse"_s, session.caisse.toJson()}};
    if (session.serveur)
        args.insert(u"serveur"_s, session.serveur->toJson());
    return args;
}

} // namespace

namespace pos_floating_bubble {

// The sign is split off first, so the grouping counts digits alone. A space goes before a digit
// when the digits from it to the end are a multiple of three: 1234567 gets one at i = 1 (6 left)
// and at i = 4 (3 left), giving "1 234 567 F". The sign is tested after rounding, so -0.4 gives "0
// F" without a minus.
QString formatFcfa(double x) {
    const long long n = std::llround(x);
    const QString digits = QString::number(n < 0 ? -n : n);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u' ';
        out += digits[i];
    }
    return (n < 0 ? u"-"_s : QString()) + out + u" F"_s;
}

// French keeps the singular for zero and one, so the plural s starts at two: "1 commande · 500 F",
// "2 commandes · 1 500 F".
QString _resume(const PosSession& session) {
    const qsizetype n = session.enCours().size();
    return QString::number(n) + u" commande"_s + (n >= 2 ? u"s"_s : QString()) + u" · "_s +
           formatFcfa(session.total());
}

} // namespace pos_floating_bubble

// The drop target shown while the bubble is dragged; it takes no input.
class _CloseTarget : public QWidget {
public:
    explicit _CloseTarget(QWidget* parent) : QWidget(parent), m_anim(new QVariantAnimation(this)) {
        setObjectName(u"_CloseTarget"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // Sized once for the grown disc: 64 × 1.25 is 80, plus 4 for the outline. Growing then
        // needs a repaint and no resize.
        resize(int(kTarget * 1.25) + 4, int(kTarget * 1.25) + 4);
        m_anim->setDuration(120);
        m_anim->setStartValue(1.0);
        m_anim->setEndValue(1.0);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_scale = v.toDouble();
            update();
        });
        hide();
    }
    // The animation starts from the scale reached so far, so a bubble that leaves the target
    // halfway through the growth shrinks back without a jump. Each mouse move of a drag calls
    // this: without the early return the 120 ms animation would restart at each one.
    void setOver(bool over) {
        if (over == m_over)
            return;
        m_over = over;
        m_anim->stop();
        m_anim->setStartValue(m_scale);
        m_anim->setEndValue(over ? 1.25 : 1.0);
        m_anim->start();
    }
    bool over() const { return m_over; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double d = kTarget * m_scale;
        const QRectF circle(width() / 2.0 - d / 2, height() / 2.0 - d / 2, d, d);
        p.setPen(QPen(QColor(255, 255, 255, 178), 2));
        p.setBrush(m_over ? AppColors::of(this).error : QColor(0, 0, 0, 138));
        p.drawEllipse(circle);
        p.setFont(materialIconFont(30));
        p.setPen(Qt::white);
        p.drawText(circle, Qt::AlignCenter, materialIcon(pos_icons::close));
    }

private:
    QVariantAnimation* m_anim;
    double m_scale = 1.0;
    bool m_over = false;
};

// With a 62 × 80 drawing and a drag scale of 1.08 the widget is 75 × 91 from the start, so
// beginning a drag resizes nothing. The first parent is followed by hand, because the base
// constructor runs before this class's event() can be reached; later parents arrive through
// ParentChange.
PosFloatingBubble::PosFloatingBubble(QWidget* parent) : QWidget(parent) {
    setObjectName(u"PosFloatingBubble"_s);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(u"Caisses avec des commandes en cours"_s);
    // Room for the drawing at its dragged size.
    resize(int(std::ceil(kDisc * kDragScale)) + 8, int(std::ceil(kHeight * kDragScale)) + 4);
    connect(&PosSessions::instance(), &PosSessions::sessionsChanged, this, &PosFloatingBubble::refresh);
    if (parent)
        follow(parent);
    refresh();
}

PosFloatingBubble::~PosFloatingBubble() = default;

bool PosFloatingBubble::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        follow(parentWidget());
    return QWidget::event(event);
}

// Moves the event filter from the old host to the new one and makes a new close target there,
// since the target is a child of the host and not of the bubble. Without a host it stops early:
// there is no area to place anything in.
void PosFloatingBubble::follow(QWidget* host) {
    if (host == m_host)
        return;
    if (m_host)
        m_host->removeEventFilter(this);
    m_host = host;
    delete m_target;
    m_target = nullptr;
    if (!host)
        return;
    host->installEventFilter(this);
    m_target = new _CloseTarget(host);
    refresh();
}

bool PosFloatingBubble::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_navigation && m_navigation) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize)
            place();
    }
    // A new size means turning the stored fractions into pixels again. ChildAdded can arrive while
    // the child is still being constructed, so the raise waits for the next turn of the event
    // loop; the timer's context object drops it if the bubble is gone by then.
    if (watched == m_host) {
        if (event->type() == QEvent::Resize)
            place();
        else if (event->type() == QEvent::ChildAdded)
            // A page or layer added later must not cover the bubble.
            QTimer::singleShot(0, this, [this] {
                if (isVisible())
                    raise();
            });
    }
    return QWidget::eventFilter(watched, event);
}

QSize PosFloatingBubble::areaSize() const {
    return m_host ? m_host->size() : QSize();
}

// The rectangle holds positions of the disc's top-left corner, not the disc itself. In a 400 × 700
// area x runs from 8 to 330 (400 - 62 - 8) and y from 8 to 566 (700 - 62 - 72). In an area too
// small for the disc the right or bottom bound falls below the left or top one, which is why the
// users of the band clamp with std::max.
QRectF PosFloatingBubble::band(const QSizeF& area) {
    const double minX = kMargin;
    const double maxX = area.width() - kDisc - kMargin;
    const double minY = kMargin;
    const double maxY = area.height() - kDisc - kReserve;
    return {QPointF(minX, minY), QPointF(maxX, maxY)};
}

// The bar's right edge is taken through global coordinates because the bar need not be an ancestor
// or a child of the host. A bar in another window has no edge here.
double PosFloatingBubble::navigationEdge() const {
    const QWidget* nav = m_navigation;
    if (!nav || !m_host || nav->isHidden() || nav->window() != m_host->window())
        return 0;
    return m_host->mapFromGlobal(nav->mapToGlobal(QPointF(nav->width(), 0))).x();
}

// A fraction of 0.5 in a band from 8 to 330 gives x = 8 + 0.5 × 322 = 169. Without a stored place
// the fractions are (0, 1), the lower left, and a side bar ending at 72 pushes x to 80. The upper
// bounds go through std::max because std::clamp needs its low bound not to exceed its high one.
QPointF PosFloatingBubble::restingPosition() const {
    const QRectF b = band(areaSize());
    const std::optional<QPointF> stored = PosSessions::instance().bullePosition();
    const QPointF f = stored.value_or(QPointF(0, 1));
    // A band too small for the bubble keeps it at its top-left bound, on screen.
    double x = b.left() + f.x() * (b.right() - b.left());
    // The first place covers none of the side bar's entries.
    if (!stored)
        x = std::max(x, navigationEdge() + kMargin);
    const double y = b.top() + f.y() * (b.bottom() - b.top());
    return {std::clamp(x, b.left(), std::max(b.left(), b.right())),
            std::clamp(y, b.top(), std::max(b.top(), b.bottom()))};
}

QPointF PosFloatingBubble::targetCentre() const {
    const QSize area = areaSize();
    return {area.width() / 2.0, area.height() - double(kTargetBottom)};
}

// When the list empties during a drag, by a sign-out or because the orders were settled elsewhere,
// the drag is ended first: otherwise the close target would stay on screen with no bubble to drop
// on it.
void PosFloatingBubble::refresh() {
    PosSessions& store = PosSessions::instance();
    m_listed = store.connecte() ? store.bulle() : QList<std::shared_ptr<PosSession>>{};
    const bool shown = m_host && !m_listed.isEmpty();
    if (!shown && m_drag)
        endDrag();
    setVisible(shown);
    if (shown) {
        place();
        raise();
    }
    update();
}

void PosFloatingBubble::place() {
    // The side bar is looked up again at each placement, so one that appears or is replaced later
    // is picked up here and the event filter follows it.
    if (QWidget* nav = floating_layer::navigation(); nav != m_navigation) {
        if (m_navigation)
            m_navigation->removeEventFilter(this);
        m_navigation = nav;
        if (nav)
            nav->installEventFilter(this);
    }
    // The drag position wins over the resting one. Both are corners of the 62 × 80 box, which sits
    // 6 pixels in and 5 down inside the 75 × 91 widget; the offset converts between the two.
    const QPointF corner = m_drag.value_or(restingPosition());
    // The widget is a little larger than the disc's box: the drawing is centred on it.
    const QPoint offset((width() - kDisc) / 2, (height() - kHeight) / 2);
    move(corner.toPoint() - offset);
    if (m_target) {
        const QPointF c = targetCentre();
        m_target->move(int(c.x()) - m_target->width() / 2, int(c.y()) - m_target->height() / 2);
    }
}

void PosFloatingBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The face in a 62 × 80 box, scaled about its centre while dragged.
    p.translate(width() / 2.0, height() / 2.0);
    if (m_drag)
        p.scale(kDragScale, kDragScale);
    p.translate(-kDisc / 2.0, -kHeight / 2.0);

    // Both figures cover the listed tills together: two tills with two orders and one order show 3
    // and the sum of their totals.
    int count = 0;
    double total = 0;
    for (const auto& s : m_listed) {
        count += int(s->enCours().size());
        total += s->total();
    }
    const QRectF disc(0, 0, kDisc, kDisc);
    // A soft shadow below the disc.
    for (int i = 3; i >= 1; --i) {
        // The widest ring is drawn first and is the faintest, with alpha 21, then 28, then 42, so
        // the shadow darkens towards the disc.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 0x55 / (i + 1)));
        p.drawEllipse(disc.translated(0, 3).adjusted(-i, -i + 2, i, i + 2));
    }
    QLinearGradient gradient(disc.topLeft(), disc.bottomRight());
    gradient.setColorAt(0, QColor(0xE8, 0xC4, 0x68));
    gradient.setColorAt(1, QColor(0xB8, 0x89, 0x2C));
    p.setBrush(gradient);
    p.setPen(QPen(Qt::white, 2.5));
    p.drawEllipse(disc.adjusted(1.25, 1.25, -1.25, -1.25));
    p.setFont(materialIconFont(28));
    p.setPen(QColor(0x1A, 0x1A, 0x1A));
    p.drawText(disc, Qt::AlignCenter, materialIcon(kPos));

    QFont small = font();
    small.setPixelSize(11);
    small.setBold(true);
    const QString n = QString::number(count);
    const double badgeW = std::max(22.0, QFontMetricsF(small).horizontalAdvance(n) + 10);
    // The right edge stays at 66, 4 past the disc, so a longer number widens the badge to the left
    // and it stays inside the widget.
    const QRectF badge(kDisc + 4 - badgeW, -4, badgeW, 22);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0xE5, 0x39, 0x35));
    p.drawRoundedRect(badge, 11, 11);
    p.setFont(small);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, n);

    QFont amountFont = font();
    amountFont.setPixelSize(10);
    amountFont.setBold(true);
    const QString amount = pos_floating_bubble::formatFcfa(total);
    // Capped at the widget's width, since nothing can be painted outside it.
    const double w = std::min<double>(QFontMetricsF(amountFont).horizontalAdvance(amount) + 12, width());
    const QRectF label((kDisc - w) / 2, kHeight - 16, w, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 222));
    p.drawRoundedRect(label, 8, 8);
    p.setFont(amountFont);
    p.setPen(Qt::white);
    p.drawText(label, Qt::AlignCenter, amount);
}

void PosFloatingBubble::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    // Kept in global coordinates: the widget moves under the pointer during the drag, so local
    // positions would shift with it.
    m_pressAt = event->globalPosition();
    m_pressCorner = restingPosition();
}

void PosFloatingBubble::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return;
    const QPointF delta = event->globalPosition() - m_pressAt;
    // The distance test applies until the drag has begun; after that even a one-pixel move counts,
    // so the bubble can be brought back to where it started without becoming a tap.
    if (!m_drag && delta.manhattanLength() < QApplication::startDragDistance())
        return;
    const QRectF b = band(areaSize());
    const QPointF moved = m_pressCorner + delta;
    m_drag = QPointF(std::clamp(moved.x(), b.left(), std::max(b.left(), b.right())),
                     std::clamp(moved.y(), b.top(), std::max(b.top(), b.bottom())));
    const QPointF centre = *m_drag + QPointF(kDisc / 2.0, kDisc / 2.0);
    const QPointF d = centre - targetCentre();
    // Measured from the disc's centre. The band keeps that centre at least 47 above the target's
    // (72 + 31 - 56), so with a radius of 60 the drop counts within about 37 to either side.
    // Raising kReserve or lowering kTargetRadius until 60 no longer exceeds 47 would put the
    // target out of reach.
    m_overTarget = std::hypot(d.x(), d.y()) < kTargetRadius;
    if (m_target) {
        m_target->setOver(m_overTarget);
        m_target->show();
        m_target->raise();
    }
    place();
    raise();
    update();
}

void PosFloatingBubble::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (!m_drag) {
        _ouvrir(m_listed);
        return;
    }
    // Copied before endDrag(), which clears the position and the target flag that the rest of this
    // method needs.
    const QPointF at = *m_drag;
    const bool over = m_overTarget;
    const QList<std::shared_ptr<PosSession>> listed = m_listed;
    endDrag();
    if (over) {
        _retirer(listed);
        return;
    }
    const QRectF b = band(areaSize());
    // The inverse of restingPosition(): x = 169 in a band from 8 to 330 is stored as 161 / 322 =
    // 0.5. A band without width or height would divide by zero, so it stores 0 and 1, the same
    // lower left as the first place.
    const double fx = b.right() > b.left() ? (at.x() - b.left()) / (b.right() - b.left()) : 0.0;
    const double fy = b.bottom() > b.top() ? (at.y() - b.top()) / (b.bottom() - b.top()) : 1.0;
    PosSessions::instance().deplacer(fx, fy);
    place();
}

// Clearing m_pressed as well matters when refresh() ends the drag with the button still down: the
// moves and the release that follow are then ignored until a new press.
void PosFloatingBubble::endDrag() {
    m_drag.reset();
    m_overTarget = false;
    m_pressed = false;
    if (m_target) {
        m_target->setOver(false);
        m_target->hide();
    }
    place();
    update();
}

// One till opens straight away. With several, each row closes the sheet with its index, and that
// index picks the session out of the list copied at the tap.
void PosFloatingBubble::_ouvrir(QList<std::shared_ptr<PosSession>> sessions) {
    if (!navigatorKey() || sessions.isEmpty())
        return;
    if (sessions.size() == 1) {
        routes::open(route::posCaisse, argsOf(*sessions.first()));
        return;
    }
    auto* sheet = new SheetScaffold(u"Caisses avec des commandes en cours"_s);
    sheet->setObjectName(u"bulleCaisses"_s);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const PosSession& s = *sessions[i];
        auto* row = new QPushButton(sheet);
        row->setObjectName(u"bulleCaisse"_s);
        row->setProperty("variant", u"text"_s);
        row->setMinimumHeight(56);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(12);
        auto* icon = new IconLabel(kPos, 24, &AppColorsData::gold, row);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* nom = textLabel(s.caisse.nom, TextStyle::TitleSmall, row);
        nom->setObjectName(u"nom"_s);
        QLabel* resume = textLabel(pos_floating_bubble::_resume(s), TextStyle::BodySmall, row);
        resume->setObjectName(u"resume"_s);
        // The labels and icons let the mouse through, so a click anywhere on the row reaches the
        // button.
        for (QLabel* l : {nom, resume}) {
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(l);
        }
        line->addLayout(texts, 1);
        auto* chevron = new IconLabel(kChevron, 22, &AppColorsData::textMuted, row);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(chevron);
        connect(row, &QPushButton::clicked, sheet, [sheet, i] { sheet->close(int(i)); });
        sheet->column()->addWidget(row);
    }
    // The lambda captures nothing: captures would die with the lambda object at the end of this
    // statement, while parameters live in the coroutine's frame and keep the sessions alive during
    // the wait.
    [](SheetScaffold* sheet, QList<std::shared_ptr<PosSession>> sessions) -> QCoro::Task<> {
        const QVariant chosen = co_await sheet->openAsSheet();
        // The type is tested because a sheet closed without a choice may give an empty QVariant,
        // whose toInt() is 0 and would open the first till.
        if (chosen.typeId() == QMetaType::Int && chosen.toInt() >= 0 && chosen.toInt() < sessions.size())
            routes::open(route::posCaisse, argsOf(*sessions[chosen.toInt()]));
    }(sheet, std::move(sessions));
}

QString pos_floating_bubble::_texteRetrait(const QStringList& resumes, const QStringList& noms) {
    return u"Commandes non encaissées : "_s + resumes.join(u" · "_s) +
           u".\n\nMasquer : les commandes restent enregistrées dans « "_s + isolatedEach(noms, u", "_s) +
           u" » et vous les retrouvez en rouvrant la caisse."_s;
}

// The names, summaries and ids are gathered before the wait, and no member is touched after it, so
// the answer can be handled even if the bubble has been destroyed behind the dialog. Cancelling
// returns an empty answer, which matches neither action and leaves the orders as they are.
QCoro::Task<> PosFloatingBubble::_retirer(QList<std::shared_ptr<PosSession>> sessions) {
    if (!navigatorKey() || sessions.isEmpty())
        co_return;
    QStringList resumes, noms, ids;
    for (const auto& s : sessions) {
        resumes << pos_floating_bubble::_resume(*s);
        noms << s->caisse.nom;
        ids << s->caisse.id;
    }
    auto* dialog = new SheetScaffold(u"Retirer la caisse flottante ?"_s);
    dialog->setObjectName(u"retirerBulle"_s);
    QLabel* text = textLabel(pos_floating_bubble::_texteRetrait(resumes, noms), TextStyle::BodyMuted, dialog);
    text->setObjectName(u"texte"_s);
    dialog->column()->addWidget(text);
    QPushButton* annuler = dialog->addAction(u"Annuler"_s);
    annuler->setObjectName(u"annuler"_s);
    annuler->setProperty("tone", u"muted"_s);
    connect(annuler, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QPushButton* abandonner = dialog->addAction(u"Abandonner les commandes"_s, u"dangerOutlined"_s);
    abandonner->setObjectName(u"abandonner"_s);
    connect(abandonner, &QPushButton::clicked, dialog, [dialog] { dialog->close(u"abandonner"_s); });
    QPushButton* masquer = dialog->addAction(u"Masquer"_s);
    masquer->setObjectName(u"masquer"_s);
    connect(masquer, &QPushButton::clicked, dialog, [dialog] { dialog->close(u"masquer"_s); });
    const QVariant answer = co_await dialog->openAsDialog();
    // The tills listed at the drop, whatever changed meanwhile.
    if (answer.toString() == u"masquer"_s)
        PosSessions::instance().masquer(ids);
    else if (answer.toString() == u"abandonner"_s)
        PosSessions::instance().abandonner(ids);
}
