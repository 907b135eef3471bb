#include "ui/widgets/snack_bar.h"

#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPointer<SnackBar> g_current;

QWidget* hostWindow(QWidget* host) {
    if (host)
        return host->window();
    if (Navigator* nav = Navigator::instance())
        return nav->window();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return w;
    return nullptr;
}

QColor colorOf(SnackKind kind) {
    const AppColorsData c = AppColors::of();
    switch (kind) {
    case SnackKind::Success:
        return c.success;
    case SnackKind::Error:
        return c.error;
    case SnackKind::Warning:
        return c.warning;
    case SnackKind::Info:
        return c.info;
    case SnackKind::Neutral:
        break;
    }
    return QColor::fromRgba(0xFF323232);
}

} // namespace

SnackBar::SnackBar(const QString& text, const QColor& background, QWidget* host)
    : QWidget(host), m_label(plainLabel(text, this)), m_background(background) {
    // The kit's label: a run without spaces (a pasted name) wraps anywhere
    // rather than running past the snack's edge.
    m_label->setWordWrap(true);
    m_label->setStyleSheet(QStringLiteral("color: #ffffff; font-size: 14px; background: transparent;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
    host->installEventFilter(this);
}

SnackBar* SnackBar::current() {
    return g_current;
}

QString SnackBar::text() const {
    return m_label->text();
}

void SnackBar::place() {
    QWidget* host = parentWidget();
    const int margin = 16;
    const int w = std::min(host->width() - 2 * margin, 600);
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
    setGeometry((host->width() - w) / 2, host->height() - margin - h, w, h);
    raise();
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    p.drawRoundedRect(rect(), 8, 8);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        QTimer::singleShot(0, this, &SnackBar::place);
    return QWidget::eventFilter(watched, event);
}

SnackBar* showSnackBar(const QString& text, const QColor& background, std::chrono::milliseconds duration,
                       QWidget* host) {
    QWidget* window = hostWindow(host);
    // An empty text is a failure with nothing to say (a request of an ended session).
    if (!window || text.isEmpty())
        return nullptr;
    if (g_current) {
        g_current->hide();
        g_current->deleteLater();
    }
    auto* bar = new SnackBar(text, background, window);
    bar->m_duration = duration;
    g_current = bar;
    bar->place();
    bar->show();
    // Precise: a coarse timer may hide the message up to a twentieth early.
    QTimer::singleShot(duration, Qt::PreciseTimer, bar, [bar] {
        bar->hide();
        bar->deleteLater();
        if (g_current == bar)
            g_current = nullptr;
    });
    return bar;
}

SnackBar* showSnackBar(const QString& text, SnackKind kind, std::chrono::milliseconds duration,
                       QWidget* host) {
    return showSnackBar(text, colorOf(kind), duration, host);
}
