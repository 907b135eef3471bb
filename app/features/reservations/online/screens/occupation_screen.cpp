/*
 * Shows the dates recorded for the spaces with a summary of the anomalies, and adds or deletes a
 * date. The provider's answer arrives in show(), which sets the summary, the rows and the choice
 * between the list and the empty line. _add() reads the spaces, opens a sheet and sends what it
 * returns; _delete() sends the id of the clicked row. Neither edits the list itself: they have the
 * provider read again and the result comes back through show(). Both can still be suspended when
 * the page goes, so they hold a guarded pointer to it.
 */
#include "features/reservations/online/screens/occupation_screen.h"

#include "core/api/api_client.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/providers/read_again.h"
#include "features/reservations/online/booking_link.h"
#include "features/reservations/online/booking_link_providers.h"
#include "features/reservations/online/booking_links_api.h"
#include "features/reservations/online/screens/online_icons.h"
#include "features/reservations/screens/date_time_picker.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/kit/list_screen_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/floating_button.h"
#include "ui/widgets/snack_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Only a JSON true counts: a missing field, null or the text "true" is drawn as a date with a
// reservation.
bool isAnomaly(const QJsonObject& occupation) {
    return occupation.value("anomalie"_L1) == QJsonValue(true);
}

// A missing or non-string field gives an empty string, so callers have one case to test.
QString occupationText(const QJsonObject& map, QLatin1StringView key) {
    const QJsonValue value = map.value(key);
    return value.isString() ? value.toString() : QString();
}

// One recorded date: its verdict, the space and day, the reservation found
// or the warning, the note, and the delete button.
class OccupationTilePainter : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont& font) const override {
        const int title = QFontMetrics(RowCanvas::font(font, 14, QFont::Bold)).height();
        const int small = QFontMetrics(RowCanvas::font(font, 12, QFont::Normal)).height();
        // Follows the steps of paint(), and the note's line is counted even when there is no note,
        // so tiles are equally high. With a title of 18 and a small line of 15: 12 + 18 + 4 + 15 +
        // 2 + 15 + 12 = 78.
        return {280, 12 + title + 4 + small + 2 + small + 12};
    }

    void paint(RowCanvas& canvas, const QJsonObject& occupation) const override {
        const AppColorsData& c = canvas.colors();
        const QRect card = canvas.rect();
        const bool anomaly = isAnomaly(occupation);
        canvas.panel(card, 12, c.card, anomaly ? withAlpha(c.error, 0.4) : c.border);
        const QFont base = canvas.view().font();
        const QFont titleFont = RowCanvas::font(base, 14, QFont::Bold);
        const QFont small = RowCanvas::font(base, 12, QFont::Normal);
        const QFont note = RowCanvas::font(base, 11, QFont::Normal);
        const int titleHeight = QFontMetrics(titleFont).height();
        const int smallHeight = QFontMetrics(small).height();
        const QRect inner = card.adjusted(14, 12, -8, -12);
        canvas.icon("verdict", QRect(inner.left(), inner.top(), 24, titleHeight),
                    anomaly ? online_icons::warning : online_icons::checkCircle, 22,
                    anomaly ? c.error : c.success);
        // right() - 35 with a width of 36 ends exactly on the inner edge: for a right of 271 the
        // box runs from 236 to 271.
        const QRect close(inner.right() - 35, card.center().y() - 18, 36, 36);
        canvas.icon("supprimer", close, online_icons::close, 20, c.textMuted);
        const int left = inner.left() + 36;
        const int width = close.left() - 6 - left;
        int y = inner.top();
        canvas.text("titre", QRect(left, y, width, titleHeight), OccupationScreen::_tileTitle(occupation),
                    titleFont, c.textPrimary);
        y += titleHeight + 4;
        // When "reservation" is not an object, toObject() gives an empty one and the line ends
        // after "Réservation" with no reference.
        const QString verdict =
            anomaly ? u"⚠️ Aucune réservation système"_s
                    : u"✅ Réservation "_s +
                          occupationText(occupation.value("reservation"_L1).toObject(), "reference"_L1);
        canvas.text("verdictTexte", QRect(left, y, width, smallHeight), verdict, small,
                    anomaly ? c.error : c.success);
        y += smallHeight + 2;
        if (const QString text = occupationText(occupation, "note"_L1); !text.isEmpty())
            canvas.text("note", QRect(left, y, width, smallHeight), text, note, c.textMuted);
    }
};

} // namespace

QString OccupationScreen::_tileTitle(const QJsonObject& occupation) {
    // The name isolated: an Arabic name, or its marks, would take the day into its run.
    QString title = isolated(occupationText(occupation, "espaceNom"_L1));
    // Without a readable day the separator is left out too, so the title doesn't end in a lone
    // dot.
    if (const QString day = booking_link::localDay(occupation.value("date"_L1)); !day.isEmpty())
        title += u" · "_s + day;
    return title;
}

namespace {

// The test "< 1" is the one show() uses for the "clear" property; the two have to agree, or the
// wording and the colour of the card would contradict each other.
QString summaryFor(qint64 anomalies) {
    return anomalies < 1
               ? u"Aucune anomalie détectée."_s
               : QString::number(anomalies) + u" occupation(s) SANS réservation système — à vérifier."_s;
}

// A missing or non-numeric count is 0 and a fraction is cut, 2.7 to 2. Infinity and NaN are turned
// away before the cast, which is undefined for them.
qint64 anomaliesOf(const QJsonObject& answer) {
    const double value = answer.value("anomalies"_L1).toDouble(0);
    return std::isfinite(value) ? static_cast<qint64>(std::trunc(value)) : 0;
}

// Entries that are not objects are skipped, and a missing or non-array field yields an empty list,
// which show() presents as no date.
QList<QJsonObject> occupationsOf(const QJsonObject& answer) {
    QList<QJsonObject> items;
    for (const QJsonValue& item : answer.value("occupations"_L1).toArray())
        if (item.isObject())
            items << item.toObject();
    return items;
}

// Collects a space, a day and a note, and hands them back through close() as a map with the keys
// "espaceId", "day" and "note", which _add() reads by the same names. It sends nothing itself.
class AddOccupationSheet : public SheetScaffold {
public:
    explicit AddOccupationSheet(const QList<QJsonObject>& spaces)
        : SheetScaffold(u"Date occupée constatée"_s), m_espace(new DropDown(u"espace"_s, u"Espace"_s)),
          m_dayButton(new QPushButton), m_note(new QLineEdit) {
        setObjectName(u"ajoutOccupation"_s);
        for (const QJsonObject& space : spaces) {
            const QString nom = occupationText(space, "nom"_L1);
            const QJsonValue id = space.value("id"_L1);
            // The id travels as text whether the backend gives a number or a string: 12 becomes
            // "12". Another type gives an empty id, which _add() takes as no choice.
            m_espace->addItem(nom.isEmpty() ? u"—"_s : nom,
                              id.isDouble() ? QString::number(id.toInteger()) : id.toString());
        }
        m_espace->setCurrentIndex(spaces.isEmpty() ? -1 : 0);
        column()->addWidget(textLabel(u"Espace"_s, TextStyle::BodySmall));
        column()->addWidget(m_espace);
        // Set before showDay(), which writes this date on the button; today is also what is sent
        // if the picker is never opened.
        m_day = app_clock::now().date();
        m_dayButton->setObjectName(u"jour"_s);
        m_dayButton->setProperty("variant", u"outlined"_s);
        m_dayButton->setIcon(materialQIcon(online_icons::calendar, AppColors::gold(), 18));
        showDay();
        column()->addWidget(m_dayButton);
        QObject::connect(m_dayButton, &QPushButton::clicked, this, [this] { pickDay(); });
        m_note->setObjectName(u"note"_s);
        m_note->setPlaceholderText(u"Note (optionnel)"_s);
        column()->addWidget(m_note);
        QPushButton* save = addAction(u"Enregistrer"_s, QString());
        save->setObjectName(u"enregistrer"_s);
        QObject::connect(save, &QPushButton::clicked, this, [this] {
            close(QVariantMap{{u"espaceId"_s, m_espace->currentData().toString()},
                              {u"day"_s, m_day},
                              {u"note"_s, m_note->text()}});
        });
    }

private:
    void showDay() { m_dayButton->setText(m_day.toString(u"dd/MM/yyyy"_s)); }

    // Lets the user pick a day up to 365 days before or after today, starting from the current
    // choice. With no navigator to show the dialog, the day stays as it is.
    QCoro::Task<> pickDay() {
        Navigator* nav = Navigator::instance();
        if (!nav)
            co_return;
        const QDate today = app_clock::now().date();
        QPointer<AddOccupationSheet> self(this);
        const QVariant day =
            co_await nav->showDialog(new DatePickerPanel(m_day, today.addDays(-365), today.addDays(365)));
        // A result that is not a QDate leaves the day unchanged. The pointer is tested because the
        // sheet may have gone while the picker was open.
        if (self && day.typeId() == QMetaType::QDate) {
            m_day = day.toDate();
            showDay();
        }
    }

    DropDown* m_espace;
    QPushButton* m_dayButton;
    QLineEdit* m_note;
    QDate m_day;
};

} // namespace

OccupationScreen::OccupationScreen(QWidget* parent)
    : QWidget(parent), m_summary(plainLabel()),
      m_none(textLabel(u"Aucune date enregistrée."_s, TextStyle::BodyMuted)),
      m_list(new RecordList<QJsonObject>(std::make_unique<OccupationTilePainter>())) {
    // Reopening the page reads again.
    const ListScreenScaffold frame(this, u"Contrôle d'occupation"_s,
                                   {.margins = QMargins(16, 12, 16, 0), .spacing = 10, .retry = false});
    QVBoxLayout* column = frame.column();
    m_summary->setObjectName(u"resume"_s);
    m_summary->setWordWrap(true);
    m_summary->setContentsMargins(14, 12, 14, 12);
    // The property is read at each call rather than captured, so the same function gives both
    // verdicts. Until show() has set it, it reads as false, the error tone.
    followPalette(m_summary, [this](const AppColorsData& c) {
        const QColor tone = m_summary->property("clear").toBool() ? c.success : c.error;
        return u"QLabel { background: %1; border: 1px solid %2; border-radius: 14px; color: %3; "
               "font-weight: 700; }"_s.arg(cssColor(withAlpha(tone, 0.10)), cssColor(withAlpha(tone, 0.30)),
                                           cssColor(c.textPrimary));
    });
    column->addWidget(m_summary);
    column->addWidget(
        textLabel(u"Notez ici les dates où l'espace a servi. Le système vérifie qu'une réservation existe."_s,
                  TextStyle::BodySmall));
    m_none->setObjectName(u"aucuneDate"_s);
    m_none->setAlignment(Qt::AlignCenter);
    // With no date, the room left is the empty line's, never the summary card's.
    column->addWidget(m_none, 1);
    m_list->setObjectName(u"occupations"_s);
    m_list->setRowGap(8);
    m_list->setPadding(QMargins(0, 4, 0, 100)); // room under the floating button
    m_list->model().setText([](const QJsonObject& o) { return occupationText(o, "espaceNom"_L1); });
    column->addWidget(m_list, 1);
    // Only the painted delete button acts; a click elsewhere on the tile does nothing.
    connect(m_list, &ListView::rowActivated, this, [this](int row) {
        if (m_list->clickedPart(row, {u"supprimer"_s}) == "supprimer"_L1)
            _delete(booking_link::id(m_list->record(row)));
    });
    // Assigned before the connections and the binding below, since they and show() use it.
    m_states = frame.states();

    auto* fab = new FloatingButton(online_icons::add, u"Date occupée"_s, u"dateOccupee"_s, this);
    connect(fab, &QPushButton::clicked, this, [this] { _add(); });
    // The key reads again only while content is shown; in another state the press is ignored.
    connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, this, [this] {
        if (m_states->state() == AsyncStateView::State::Content)
            providers().invalidate(occupationsProvider);
    });
    // Offline, "Réessayer" reads again.
    connect(m_states, &AsyncStateView::retry, this, [] { providers().invalidate(occupationsProvider); });
    m_value.bind(this, occupationsProvider, [this](const AsyncValue<QJsonObject>& v) { show(v); });
}

QString OccupationScreen::summaryText() const {
    return m_summary->text();
}

void OccupationScreen::show(const AsyncValue<QJsonObject>& value) {
    if (value.display() == AsyncDisplay::Error) {
        m_states->showFailure(erreurMessage(value.error()), value.error());
        return;
    }
    if (value.display() == AsyncDisplay::Data) {
        const qint64 anomalies = anomaliesOf(value.value());
        m_summary->setText(summaryFor(anomalies));
        // The card's palette sheet reads the verdict when told of a style change.
        m_summary->setProperty("clear", anomalies < 1);
        // Changing a dynamic property doesn't restyle a widget by itself, so the event is sent by
        // hand, after the property it depends on. sendEvent() delivers at once and takes no
        // ownership, which lets the event live on the stack.
        QEvent restyle(QEvent::StyleChange);
        QCoreApplication::sendEvent(m_summary, &restyle);
        const QList<QJsonObject> items = occupationsOf(value.value());
        m_list->model().setRecords(items);
        // Exactly one of the two is visible: both have a stretch of 1 and would otherwise share
        // the height.
        m_none->setVisible(items.isEmpty());
        m_list->setVisible(!items.isEmpty());
    }
    m_states->follow(value);
}

// Takes the id by value, as the coroutine needs it beyond the caller's expression. The provider is
// told of the outcome whether or not the page is still there, while the error message is shown
// only if it is.
QCoro::Task<> OccupationScreen::_delete(QString id) {
    QPointer<OccupationScreen> self(this);
    std::exception_ptr failure;
    try {
        BookingLinksApi api(apiClient());
        QCoro::Task<> deleting = api.deleteOccupation(id);
        co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    readAgainAfterWrite(failure, occupationsProvider);
    if (failure && self)
        showSnackBar(erreurMessage(failure), failureKind(failure));
}

// Suspends at three points: reading the spaces, the open sheet and the request. The page may go
// during each, so it is tested again before going on or showing a message.
QCoro::Task<> OccupationScreen::_add() {
    QPointer<OccupationScreen> self(this);
    BookingLinksApi api(apiClient());
    const QList<QJsonObject> spaces = co_await api.spacesOrNone();
    if (!self)
        co_return;
    if (spaces.isEmpty()) {
        showSnackBar(u"Aucun espace."_s);
        co_return;
    }
    // Closed by "Enregistrer" with the choices; any other way records nothing.
    const QVariantMap choice = (co_await (new AddOccupationSheet(spaces))->openAsSheet()).toMap();
    // An empty id covers a dismissed sheet, whose result makes an empty map, as well as a space
    // without a usable id.
    if (!self || choice.value(u"espaceId"_s).toString().isEmpty())
        co_return;
    // Midday is far from both ends of the day, so a shift of a few hours between zones keeps the
    // date: 12:00 at UTC+1 is 11:00 UTC the same day, whereas 00:00 would be 23:00 the day before.
    QJsonObject body{{u"espaceId"_s, choice.value(u"espaceId"_s).toString()},
                     {u"date"_s, booking_link::utcIso(choice.value(u"day"_s).toDate(), QTime(12, 0))}};
    // A note made of spaces is trimmed to nothing, and the field is then left out of the body
    // rather than sent empty.
    if (const QString note = choice.value(u"note"_s).toString().trimmed(); !note.isEmpty())
        body.insert(u"note"_s, note);
    try {
        QCoro::Task<> adding = api.addOccupation(body);
        co_await std::move(adding);
        // After a success the list is read again even if the page has gone; nothing here touches a
        // member.
        providers().invalidate(occupationsProvider);
    } catch (...) {
        readAgainAfterWrite(std::current_exception(), occupationsProvider);
        if (self)
            showSnackBar(erreurMessage(std::current_exception()), failureKind(std::current_exception()));
    }
}
