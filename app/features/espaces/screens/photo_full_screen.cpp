/*
 * Pages through a list of photos, one filling the window at a time. The buttons, the arrow keys
 * and the start index all go through `showPage()`, which clamps the index and updates the picture,
 * title, caption and buttons together, so these cannot disagree. The wheel changes the zoom of the
 * `PhotoView`, which goes back to 1 on each page change.
 */
#include "features/espaces/screens/photo_full_screen.h"

#include "features/espaces/espace_types.h"
#include "features/espaces/screens/photo_view.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// `name` is both the object name, used to find or style the button, and the name read out by
// assistive tools. The icon is a character of the icon font, so the font must be set for it to
// show.
QToolButton* whiteButton(char32_t icon, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(name);
    button->setFont(materialIconFont(28));
    button->setText(materialIcon(icon));
    return button;
}

} // namespace

// `m_caption` is created inside `m_captionBox`, so the box must stay declared before it in the
// class: members are initialised in that order.
PhotoFullScreen::PhotoFullScreen(QList<PhotoRecord> photos, int startIndex, QWidget* parent)
    : QWidget(parent), m_photos(std::move(photos)), m_title(plainLabel({}, this)),
      m_view(new PhotoView({}, PhotoView::Fit::Contain, 0, this)), m_captionBox(new QFrame(this)),
      m_caption(plainLabel({}, m_captionBox)),
      m_previous(whiteButton(espace_icons::chevronLeft, u"precedente"_s, this)),
      m_next(whiteButton(espace_icons::chevronRight, u"suivante"_s, this)) {
    setObjectName(u"photoViewer"_s);
    // A plain `QWidget` subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Lets the page take the keyboard focus, without which the arrow keys would not reach
    // `keyPressEvent()`.
    setFocusPolicy(Qt::StrongFocus);
    m_title->setObjectName(u"viewerTitle"_s);
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    QToolButton* back = whiteButton(0xe5c4, u"retour"_s, this);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::instance())
            nav->close(this);
    });
    bar->addWidget(back);
    bar->addWidget(m_title, 1);
    layout->addLayout(bar);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_previous);
    middle->addWidget(m_view, 1);
    middle->addWidget(m_next);
    layout->addLayout(middle, 1);
    m_captionBox->setProperty("captionBox", true);
    auto* captionLayout = new QVBoxLayout(m_captionBox);
    captionLayout->setContentsMargins(12, 8, 12, 8);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(true);
    captionLayout->addWidget(m_caption);
    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(20, 0, 20, 32);
    captionRow->addWidget(m_captionBox);
    layout->addLayout(captionRow);
    connect(m_previous, &QToolButton::clicked, this, [this] { showPage(m_current - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_current + 1); });
    // Last, because it writes to the widgets built above. A start index outside the list is
    // clamped to the nearest photo.
    showPage(startIndex);
}

QString PhotoFullScreen::title() const {
    return m_title->text();
}

// `isHidden()` tells whether the box was hidden on purpose; `isVisible()` would also be false
// while the page itself is not on screen yet.
QString PhotoFullScreen::caption() const {
    return m_captionBox->isHidden() ? QString() : m_caption->text();
}

// Callers may pass an index one past either end. With 5 photos, index 5 becomes 4, the title reads
// "5 / 5" and the next button is disabled because 4 + 1 is not below 5. An empty list must return
// first, as `std::clamp` needs an upper bound that is not below the lower one.
void PhotoFullScreen::showPage(int index) {
    if (m_photos.isEmpty())
        return;
    m_current = std::clamp(index, 0, int(m_photos.size()) - 1);
    const PhotoRecord& photo = m_photos[m_current];
    m_view->setUrl(photo.url);
    m_title->setText(u"%1 / %2"_s.arg(m_current + 1).arg(m_photos.size()));
    const QString caption = photo.caption.value_or(QString());
    m_caption->setText(caption);
    m_captionBox->setVisible(!caption.isEmpty());
    m_previous->setEnabled(m_current > 0);
    m_next->setEnabled(m_current + 1 < m_photos.size());
}

// Other keys go to the base class, so that parent widgets can still handle them.
void PhotoFullScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left)
        showPage(m_current - 1);
    else if (event->key() == Qt::Key_Right)
        showPage(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

// The factors are inverses (1.25 × 0.8 = 1), so a step in and a step out cancel each other, except
// at the limits of 1 and 4 set by `setZoom()`: from 3.8 a step in stops at 4, and a step out then
// gives 3.2.
void PhotoFullScreen::wheelEvent(QWheelEvent* event) {
    m_view->setZoom(m_view->zoom() * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
    event->accept();
}
