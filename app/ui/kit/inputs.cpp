#include "ui/kit/inputs.h"

#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Lets the wheel through to the page while `box` has no focus.
class WheelGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            auto* widget = static_cast<QWidget*>(watched);
            if (!widget->hasFocus()) {
                event->ignore();
                return true;
            }
        }
        return false;
    }
};

// Draws a leading icon again when the field's palette changes.
class LeadingIcon : public QObject {
public:
    LeadingIcon(QLineEdit* edit, char32_t icon)
        : QObject(edit), m_edit(edit), m_icon(icon),
          m_action(edit->addAction(QIcon(), QLineEdit::LeadingPosition)) {
        edit->installEventFilter(this);
        paint();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            paint();
        return false;
    }

private:
    void paint() {
        m_action->setIcon(materialQIcon(m_icon, m_edit->palette().color(QPalette::PlaceholderText), 18));
    }

    QLineEdit* m_edit;
    char32_t m_icon;
    QAction* m_action;
};

} // namespace

QLineEdit* iconLineEdit(const QString& objectName, char32_t icon) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    new LeadingIcon(edit, icon);
    return edit;
}

DropDown::DropDown(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::currentIndexChanged, this, &DropDown::followChoice);
    followChoice();
}

DropDown::DropDown(const QString& objectName, const QString& placeholder, QWidget* parent)
    : DropDown(parent) {
    setObjectName(objectName);
    setPlaceholderText(placeholder);
    setCurrentIndex(-1);
}

QSize DropDown::minimumSizeHint() const {
    QSize size = QComboBox::minimumSizeHint();
    size.setWidth(std::min(size.width(), fontMetrics().averageCharWidth() * 8 + 48));
    return size;
}

void DropDown::initStyleOption(QStyleOptionComboBox* option) const {
    QComboBox::initStyleOption(option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, option, QStyle::SC_ComboBoxEditField, this);
    if (fontMetrics().horizontalAdvance(option->currentText) > field.width())
        option->currentText = fontMetrics().elidedText(option->currentText, Qt::ElideRight, field.width());
}

void DropDown::followChoice() {
    const bool none = currentIndex() < 0;
    if (property("placeholderShown").toBool() != none)
        setStyleProperty(this, "placeholderShown", none);
}

void DropDown::wheelEvent(QWheelEvent* event) {
    // Closed: the page scrolls. Open, the wheel goes to the list, not here.
    event->ignore();
}

void DropDown::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    // The arrow: a chevron in the muted colour, where the drop-down part is.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText),
             1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const QPointF centre(width() - 18.0, height() / 2.0);
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-4.5, -2.25));
    chevron.lineTo(centre + QPointF(0, 2.25));
    chevron.lineTo(centre + QPointF(4.5, -2.25));
    p.drawPath(chevron);
}

NumberField::NumberField(QWidget* parent) : QSpinBox(parent) {
    keepWheelForPage(this);
}

void keepWheelForPage(QAbstractSpinBox* box) {
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(new WheelGuard(box));
}

void acceptDigitsOnly(QLineEdit* edit, bool decimal) {
    edit->setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(decimal ? QStringLiteral("[0-9.]*") : QStringLiteral("[0-9]*")), edit));
}

void setVisibleLines(QPlainTextEdit* edit, int minLines, int maxLines) {
    const int line = edit->fontMetrics().lineSpacing();
    edit->setMinimumHeight(minLines * line + 24);
    edit->setMaximumHeight(maxLines * line + 24);
}

QToolButton* iconToolButton(char32_t icon, const QString& tip, const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFont(materialIconFont(22));
    button->setText(materialIcon(icon));
    button->setFixedSize(40, 40);
    return button;
}
