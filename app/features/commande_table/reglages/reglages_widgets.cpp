/*
 * Holds the shared behaviour of the settings screens: strict number reading, load and error
 * display, chips, switch cards and the base page. In ReglagesPage, loadRecord() keeps its read and
 * fill so that a retry can run the same pair again, while runSave() hands the work to the page's
 * Submitter. Both run as coroutines that can outlast a click or the page itself, so they take
 * their functions by value and check the page again after waiting. Setting a chip or switch from
 * code emits no signal of theirs.
 */
#include "features/commande_table/reglages/reglages_widgets.h"

#include "features/commande_table/commande.h"
#include "features/commande_table/reglages/reglages_icons.h"
#include "features/commande_table/stored_figure.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/list/row_canvas.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The parameters are taken by value because they must live in the coroutine frame while `send` is
// suspended. When `send` throws, nothing after it runs: no success message, and the page stays
// open. The guard is checked before anything touches the interface again.
QCoro::Task<> saveAndClose(Submitter::Guard guard, std::function<QCoro::Task<>()> send, QString done) {
    co_await send();
    guard.check();
    showSnackBar(done, SnackKind::Success);
    guard.closePage();
}

} // namespace

namespace reglages {

// Truncates before the range test: 12.9 gives 12 and -3.7 gives -3. A number written as text, such
// as "12", gives none. The lower bound is accepted because -2^63 itself fits in a qint64.
std::optional<qint64> whole(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double cut = std::trunc(value.toDouble());
    // 2^63 is the first double that no longer fits.
    if (!std::isfinite(cut) || cut >= 9223372036854775808.0 || cut < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(cut);
}

// The whole trimmed text must parse: " 12 " gives 12, while "12,5", "12 €" and a blank field give
// none rather than 0.
std::optional<qint64> wholeText(const QString& text) {
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

QString failureText(std::exception_ptr error) {
    return commande::failureText(std::move(error));
}

void retryWhenOffline(AsyncStateView* states, std::function<void()> reload) {
    states->setRetry(AsyncStateView::Retry::WhenUnanswered);
    // With `states` as the context object, the connection ends when that view is destroyed.
    QObject::connect(states, &AsyncStateView::retry, states, std::move(reload));
}

void showLoadError(AsyncStateView* states, std::exception_ptr error) {
    states->showFailure(u"Erreur : "_s + failureText(error), error);
}

QToolButton* addRefreshBar(QWidget* page, QVBoxLayout* layout, const QString& title,
                           std::function<void()> refresh) {
    auto* bar = new AppBar(title, page);
    QToolButton* button = iconToolButton(icon::refresh, u"Actualiser"_s, u"actualiser"_s, bar);
    QObject::connect(button, &QToolButton::clicked, page, [refresh] { refresh(); });
    bar->addAction(button);
    layout->addWidget(bar);
    // The shortcut follows the button's visibility, so the key does nothing while followLoad()
    // keeps the button hidden during a load or after an error.
    QObject::connect(new QShortcut(QKeySequence::Refresh, page), &QShortcut::activated, page,
                     [button, refresh] {
                         if (button->isVisible())
                             refresh();
                     });
    return button;
}

bool followLoad(AsyncStateView* states, QToolButton* refresh, AsyncDisplay display,
                std::exception_ptr error) {
    // Set before the switch so that the early returns for loading and error also hide the button.
    refresh->setVisible(display == AsyncDisplay::Data);
    switch (display) {
    case AsyncDisplay::Loading:
        states->showLoading();
        return false;
    case AsyncDisplay::Error:
        showLoadError(states, std::move(error));
        return false;
    case AsyncDisplay::Data:
        break;
    }
    return true;
}

QLabel* capsLabel(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    label->setProperty("reglages", u"caps"_s);
    QFont font = label->font();
    // Absolute spacing adds 0.6 pixel between letters whatever the font size.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    return label;
}

// The Ignored policy stops the text's length from influencing the layout's width; the label takes
// what it is given and the painting cuts the text to fit.
ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// A zero minimum width lets the row shrink below the full text, while the height still comes from
// QLabel.
QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect box = contentsRect();
    // The text is put on one line first, then elided to the current width at each paint, so a
    // resize needs no other handling and text() keeps the full string.
    p.drawText(box, static_cast<int>(alignment()),
               fontMetrics().elidedText(RowCanvas::oneLine(text()), Qt::ElideRight, box.width()));
}

ChoiceChips::ChoiceChips(const QList<std::pair<qint64, QString>>& choices, const QString& tone,
                         QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const auto& [value, label] : choices) {
        auto* chip = new QPushButton(label, this);
        chip->setObjectName(u"choix_"_s + QString::number(value));
        chip->setProperty("choiceChip", tone);
        chip->setCursor(Qt::PointingHandCursor);
        // The value is set before the signal, so a listener that reads value() or held() already
        // sees the new choice.
        connect(chip, &QPushButton::clicked, this, [this, value = value] {
            setValue(value);
            emit chosen(value);
        });
        row->addWidget(chip);
        // The two lists grow together: index i in one is the same chip in the other, which
        // setValue() and selected() rely on.
        m_values << value;
        m_chips << chip;
    }
    row->addStretch();
    // The first choice starts selected; without choices the value is 0.
    setValue(choices.isEmpty() ? 0 : choices.first().first);
}

// Forgets any stored value, so from here held() returns the plain number.
void ChoiceChips::setValue(qint64 value) {
    m_stored = QJsonValue::Undefined;
    m_value = value;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        setStyleProperty(m_chips[i], "selected", m_values[i] == value);
}

// With chips 5 and 10, a stored 10 selects the second chip, while 7.5 selects none and held()
// still returns 7.5, so an unusual value survives until a chip is clicked.
void ChoiceChips::setStored(const QJsonValue& value) {
    const std::optional<double> number = stored::figure(value);
    const auto chip = std::find_if(m_values.begin(), m_values.end(),
                                   [number](qint64 v) { return number && double(v) == *number; });
    // No chip's value: none selected.
    setValue(chip != m_values.end() ? *chip : std::numeric_limits<qint64>::min());
    // Must follow setValue(), which clears m_stored.
    m_stored = value;
}

QJsonValue ChoiceChips::held() const {
    return m_stored.isUndefined() ? QJsonValue(m_value) : m_stored;
}

QPushButton* ChoiceChips::selected() const {
    const qsizetype at = m_values.indexOf(m_value);
    return at < 0 ? nullptr : m_chips[at];
}

} // namespace reglages

_ModeSwitch::_ModeSwitch(char32_t icon, const QString& title, const QString& subtitle, const QString& tone,
                         QWidget* parent)
    : QFrame(parent), m_switch(new ToggleSwitch(this)) {
    setProperty("reglagesCard", true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* square = new QFrame(this);
    square->setProperty("iconSquare", tone);
    square->setFixedSize(42, 42);
    auto* squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    // Any tone other than "info" gets the gold icon.
    squareLayout->addWidget(
        new IconLabel(icon, 22, tone == "info"_L1 ? &AppColorsData::info : &AppColorsData::gold, square), 0,
        Qt::AlignCenter);
    row->addWidget(square);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* titleLabel = plainLabel(title, this);
    titleLabel->setProperty("reglages", u"title"_s);
    texts->addWidget(titleLabel);
    QLabel* subtitleLabel = plainLabel(subtitle, this);
    subtitleLabel->setProperty("reglages", u"small"_s);
    subtitleLabel->setWordWrap(true);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch);
    connect(m_switch, &ToggleSwitch::toggled, this, &_ModeSwitch::changed);
}

bool _ModeSwitch::value() const {
    return m_switch->isChecked();
}

void _ModeSwitch::setValue(bool on) {
    // Blocking the switch's signals keeps `changed` from firing when a screen fills the form.
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(on);
}

// Starts in the loading state. The save button is created and wired here, but joins the form only
// when the derived page calls addSaveButton().
ReglagesPage::ReglagesPage(QString espaceId, const QString& title, QWidget* parent)
    : QWidget(parent), m_espaceId(std::move(espaceId)),
      m_page(new PageScaffold(this, title, {.states = true})),
      m_saveButton(new BusyButton(u"Enregistrer"_s, 48)), m_submit(new Submitter(this)) {
    // Offline, "Réessayer" reads the record again.
    reglages::retryWhenOffline(m_page->states(), [this] {
        // Empty until the first loadRecord(), so there is nothing to repeat yet.
        if (!m_read)
            return;
        // loadRecord() doesn't show the loading state itself, so a retry has to bring it back.
        m_page->states()->showLoading();
        loadRecord(m_read, m_fill);
    });
    m_saveButton->setObjectName(u"enregistrer"_s);
    m_saveButton->setProperty("saveButton", true);
    m_submit->addButton(m_saveButton);
    m_submit->setFailureTexts({.refusal = FailureTexts::Refusal::TextForm});
    m_submit->setFailureWord(u"Erreur"_s);
    m_submit->setOnFailure(
        [](const QString& text, std::exception_ptr) { showSnackBar(text, SnackKind::Error); });
    m_page->states()->showLoading();
}

AsyncStateView* ReglagesPage::states() const {
    return m_page->states();
}

// Call it after the last field: the closing stretch takes the spare height and keeps the form at
// the top.
void ReglagesPage::addSaveButton() {
    m_page->column()->addSpacing(8);
    m_page->column()->addWidget(m_saveButton);
    m_page->column()->addStretch();
}

QCoro::Task<bool> ReglagesPage::runSave(std::function<QCoro::Task<>()> send, QString done) {
    // The guard and both arguments are captured by copy, as the submitter runs the function
    // without this call's locals.
    return m_submit->run([guard = m_submit->guard(), send, done] { return saveAndClose(guard, send, done); });
}

QCoro::Task<> ReglagesPage::loadRecord(std::function<QCoro::Task<QJsonObject>()> read,
                                       std::function<void(const QJsonObject&)> fill) {
    // Kept before the first wait, so a failed read can be repeated with the same pair.
    m_read = read;
    m_fill = fill;
    // The page may be destroyed while the read is pending; after the wait, members are reached
    // only once this pointer is found non-null.
    QPointer<ReglagesPage> self(this);
    try {
        const QJsonObject record = co_await read();
        if (!self)
            co_return;
        // The form is filled before it is shown, so the user never sees it blank first. An
        // exception thrown by `fill` also ends in the catch and shows as a load error.
        fill(record);
        self->states()->showContent();
    } catch (...) {
        if (self)
            reglages::showLoadError(self->states(), std::current_exception());
    }
}
