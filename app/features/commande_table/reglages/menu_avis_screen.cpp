/*
 * Shows the average note of one space, its number of reviews and the latest ones. The provider
 * binding hands each state of the load to show(), which fills the summary from the totals of the
 * answer and passes the reviews to the list as records. _AvisTile paints each record in a card
 * whose height depends on the font alone, so its size() and paint() must agree on the same
 * measures. The stars of the summary and those of the cards share one rule for filled and
 * outlined.
 */
#include "features/commande_table/reglages/menu_avis_screen.h"

#include "core/format/bidi_text.h"
#include "core/json/json_text.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/reglages/reglages_icons.h"
#include "features/commande_table/reglages/reglages_widgets.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QColor kStarColour = QColor::fromRgba(0xFFFFB100);
// One name for each star of a card, indexed by the loop in _AvisTile::paint(); more stars there
// would need more names here.
constexpr const char* kStarNames[] = {"etoile0", "etoile1", "etoile2", "etoile3", "etoile4"};

// Positions count from 0, so a note of 3 fills 0, 1 and 2. A note below 0 fills none and one above
// 5 fills them all, so callers need not clamp it to draw.
char32_t avisStar(int position, int note) {
    return position < note ? reglages::icon::star : reglages::icon::starBorder;
}

// `avisAt` read as a date-time: its text form in ISO 8601, else none.
QDateTime avisDate(const QJsonObject& avis) {
    const QDateTime at = QDateTime::fromString(json_text::plain(avis.value(u"avisAt"_s)), Qt::ISODateWithMs);
    return at.isValid() ? at : QDateTime();
}

// A missing key and an explicit null both give an empty text, which the card takes as a part to
// leave out.
QString avisOptionalText(const QJsonObject& avis, const QString& key) {
    const QJsonValue value = avis.value(key);
    return value.isUndefined() || value.isNull() ? QString() : json_text::plain(value);
}

} // namespace

_Stars::_Stars(int note, int size, QWidget* parent) : QWidget(parent), m_note(note), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The note is kept as given; only the spoken text is limited, so 6 reads as "5 sur 5".
void _Stars::setNote(int note) {
    m_note = note;
    setAccessibleName(QString::number(std::clamp(note, 0, 5)) + u" sur 5"_s);
    update();
}

// Five stars and the four gaps of 2 between them: at size 16 that is 88 by 16. paintEvent() steps
// by the same size plus 2, so its last star runs from 72 to 88.
QSize _Stars::sizeHint() const {
    return {5 * m_size + 4 * 2, m_size};
}

void _Stars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(materialIconFont(m_size));
    p.setPen(kStarColour);
    for (int i = 0; i < 5; ++i)
        p.drawText(QRect(i * (m_size + 2), 0, m_size, m_size), Qt::AlignCenter,
                   materialIcon(avisStar(i, m_note)));
}

namespace {

// One review's card: its stars and date, its comment (two lines at most),
// its author.
class _AvisTile : public RowPainter<QJsonObject> {
public:
    // Only the font is known here, not the review, so room for two comment lines and an author is
    // kept even when a card has neither. With lines of 17 and 15 pixels the height is 14 + 18 + 6
    // + 34 + 4 + 15 + 14 = 105.
    QSize size(const QFont& font) const override {
        const int comment = QFontMetrics(RowCanvas::font(font, 14, QFont::Normal)).height();
        const int small = QFontMetrics(RowCanvas::font(font, 12, QFont::Normal)).height();
        return {300, 14 + 18 + 6 + 2 * comment + 4 + small + 14};
    }

    void paint(RowCanvas& canvas, const QJsonObject& avis) const override {
        const AppColorsData& c = canvas.colors();
        const QRect card = canvas.rect();
        canvas.panel(card, 14, c.card, c.border);
        // The inset equals the two outer 14s counted in size().
        const QRect inner = card.adjusted(14, 14, -14, -14);
        const QFont base = canvas.view().font();
        const QFont date = RowCanvas::font(base, 11, QFont::Normal);
        const QFont comment = RowCanvas::font(base, 14, QFont::Normal);
        const QFont author = RowCanvas::font(base, 12, QFont::Normal);

        const QString texte = avisOptionalText(avis, u"avisTexte"_s);
        const QString nom = avisOptionalText(avis, u"clientNom"_s);
        const int line = QFontMetrics(comment).height();
        const int authorLine = QFontMetrics(author).height();
        // What the card holds, centred in its fixed height.
        const int used = 18 + (texte.isEmpty() ? 0 : 6 + 2 * line) + (nom.isEmpty() ? 0 : 4 + authorLine);
        // With the 105 pixel card above, 77 remain inside. A full review uses all 77 and starts at
        // the top; one with stars alone uses 18 and starts 29 lower.
        int y = inner.top() + std::max(0, (inner.height() - used) / 2);

        const int note = static_cast<int>(reglages::wholeOr(avis.value(u"avisNote"_s), 0));
        // Stars are 14 wide every 16 pixels, so the last ends at 78, clear of the date that starts
        // at 90.
        for (int i = 0; i < 5; ++i)
            canvas.icon(kStarNames[i], QRect(inner.left() + i * 16, y, 14, 18), avisStar(i, note), 14,
                        kStarColour);
        // A missing or unreadable date leaves its place blank. The conversion to local time can
        // change the day: 23:30 UTC is already the next day in a zone one hour ahead.
        if (const QDateTime at = avisDate(avis); at.isValid())
            canvas.text("date", QRect(inner.left() + 90, y, inner.width() - 90, 18),
                        at.toLocalTime().toString(u"dd/MM/yyyy"_s), date, c.textMuted,
                        Qt::AlignRight | Qt::AlignVCenter);
        y += 18;
        if (!texte.isEmpty()) {
            // The text is split once only: what does not fit on the first line goes whole to the
            // second, and there is no third.
            const auto [first, rest] = RowCanvas::firstLine(texte, comment, inner.width());
            y += 6;
            canvas.text("texte", QRect(inner.left(), y, inner.width(), line), first, comment, c.textPrimary);
            if (!rest.isEmpty())
                canvas.text("texteSuite", QRect(inner.left(), y + line, inner.width(), line), rest, comment,
                            c.textPrimary);
            // Both lines are counted even when the second is empty, as in `used` above; otherwise
            // the author would move up and the card would no longer be centred.
            y += 2 * line;
        }
        if (!nom.isEmpty())
            canvas.text("client", QRect(inner.left(), y + 4, inner.width(), authorLine),
                        u"— "_s + isolated(nom), author, c.textMuted);
    }
};

} // namespace

MenuAvisScreen::MenuAvisScreen(QString espaceId, QWidget* parent)
    : QWidget(parent), m_espaceId(std::move(espaceId)),
      m_list(new RecordList<QJsonObject>(std::make_unique<_AvisTile>())), m_moyenne(plainLabel()),
      m_phrase(textLabel({}, TextStyle::BodyMuted)), m_stars(new _Stars(0, 16)),
      m_derniers(reglages::capsLabel(u"DERNIERS AVIS"_s)) {
    setObjectName(u"MenuAvisScreen"_s);
    setWindowTitle(u"Avis clients"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_refresh = reglages::addRefreshBar(this, layout, u"Avis clients"_s, [this] { _refresh(); });

    // The summary above the latest reviews.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Kept so that resizeEvent() can change the side margins.
    m_column = column;
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(0);
    auto* summary = new QFrame;
    summary->setObjectName(u"resume"_s);
    summary->setProperty("card", u"accent"_s);
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(18, 16, 18, 16);
    summaryRow->setSpacing(18);
    auto* average = new QVBoxLayout;
    average->setSpacing(4);
    m_moyenne->setObjectName(u"moyenne"_s);
    QFont big = m_moyenne->font();
    big.setPixelSize(34);
    big.setWeight(QFont::Black);
    m_moyenne->setFont(big);
    average->addWidget(m_moyenne);
    average->addWidget(m_stars);
    summaryRow->addLayout(average);
    m_phrase->setObjectName(u"phrase"_s);
    summaryRow->addWidget(m_phrase, 1);
    column->addWidget(summary);
    column->addSpacing(18);
    m_derniers->setObjectName(u"derniersAvis"_s);
    column->addWidget(m_derniers);
    column->addSpacing(10);
    m_list->setObjectName(u"avis"_s);
    m_list->setRowGap(10);
    m_list->setPadding(QMargins(0, 0, 0, 24));
    m_list->model().setText([](const QJsonObject& a) { return avisOptionalText(a, u"avisTexte"_s); });
    column->addWidget(m_list, 1);

    m_states = new AsyncStateView(content, this);
    reglages::retryWhenOffline(m_states, [this] { _refresh(); });
    layout->addWidget(m_states, 1);

    // The space is fixed at construction, so the key stays the same and new reviews come from
    // reading it again. Bound last because show() uses the widgets made above.
    m_avis.bind(
        this, menuAvisProvider, [this] { return m_espaceId; },
        [this](const AsyncValue<QJsonObject>& value) { show(value); });
}

void MenuAvisScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The summary and the reviews share one column, at most 720 wide.
    const int side = std::max(16, (width() - 720) / 2);
    m_column->setContentsMargins(side, 16, side, 0);
}

ListView* MenuAvisScreen::list() const {
    return m_list;
}

void MenuAvisScreen::_refresh() {
    providers().invalidate(menuAvisProvider(m_espaceId));
}

void MenuAvisScreen::show(const AsyncValue<QJsonObject>& value) {
    // On false, the summary and the list keep what they last showed.
    if (!reglages::followLoad(m_states, m_refresh, value))
        return;
    const QJsonObject& answer = value.value();
    const qint64 nombre = reglages::wholeOr(answer.value(u"nombre"_s), 0);
    const double moyenne = answer.value(u"moyenne"_s).toDouble(0);
    // The total decides the summary, not the length of the list, which is read separately below.
    if (nombre != 0) {
        m_moyenne->setText(QString::number(moyenne, 'f', 1));
        // The stars round to a whole note and the text to one decimal, so 3.46 reads "3.5" beside
        // three filled stars. The clamp comes before the cast because converting a double outside
        // the range of int is undefined; its bounds -1 and 6 still draw as none and all.
        m_stars->setNote(static_cast<int>(std::clamp(std::round(moyenne), -1.0, 6.0)));
        m_phrase->setText(QString::number(nombre) + u" avis client"_s + (nombre > 1 ? u"s"_s : QString()));
    } else {
        m_moyenne->setText(u"—"_s);
        m_stars->setNote(0);
        m_phrase->setText(u"Aucun avis pour l'instant. Les clients notent depuis le lien de suivi après leur "
                          "commande."_s);
    }
    QList<QJsonObject> avis;
    // Entries that are not objects are dropped, so they do not become blank cards.
    for (const QJsonValue& entry : answer.value(u"avis"_s).toArray())
        if (entry.isObject())
            avis.append(entry.toObject());
    // The title goes away with the list, even when the summary above counts some reviews.
    m_derniers->setVisible(!avis.isEmpty());
    m_list->setVisible(!avis.isEmpty());
    m_list->model().setRecords(avis);
    m_states->showContent();
}
