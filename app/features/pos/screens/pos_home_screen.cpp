/*
 * Builds the point-of-sale home page: a card with today's turnover, shortcut tiles, and lists of
 * tills and servers that can be added to, deleted or opened. Tills and servers are read on the GUI
 * thread and written back as whole lists, then reloaded into the tiles. The day's figures take a
 * slower path: a coroutine walks the tills, a worker thread reads and counts stored sales, and
 * results are cached by till id. A request number ties the coroutine to the page, so a result that
 * has been superseded, or whose page is gone, is dropped. Waits can outlive the page, hence the
 * QPointer checks after them.
 */
#include "features/pos/screens/pos_home_screen.h"
#include "features/pos/pos_icons.h"
#include "features/pos/screens/screen_texts.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/json/local_stamps.h"
#include "core/providers/provider_container.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/screens/serveur_pin_sheet.h"
#include "features/pos/selling/selling_warm_up.h"
#include "platform/whole_match.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/row_canvas.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QFontMetrics>
#include <QFrame>
#include <QFuture>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPromise>
#include <QPushButton>
#include <QStackedLayout>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <map>
#include <memory>

namespace {

// Material icons.
constexpr char32_t kDashboard = 0xe871;
constexpr char32_t kToday = 0xe8df;
constexpr char32_t kRestaurant = 0xe56c;
constexpr char32_t kDelete = 0xe872;
constexpr char32_t kForward = 0xe5e1;
constexpr char32_t kLock = 0xe897;

// The id is the current epoch time in milliseconds written in decimal, used for new tills and new
// servers alike.
QString nouvelId() {
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

// A till's name inside a sentence: on one line, a long one cut short with an ellipsis.
QString nomCourt(const QString& nom) {
    // Line breaks go first, so the 360-pixel limit is measured on the single line that will be
    // shown, in the application's font.
    return QFontMetrics(QApplication::font()).elidedText(RowCanvas::oneLine(nom), Qt::ElideRight, 360);
}

// A frame the whole of which reacts to a click.
class TappableFrame : public QFrame {
public:
    TappableFrame(std::function<void()> action, QWidget* parent = nullptr)
        : QFrame(parent), m_action(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
        setProperty("card", true);
    }

protected:
    // The action runs on release, and just when the pointer is still inside the frame, so a press
    // can be abandoned by dragging out before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_action;
};

QWidget* quickTile(char32_t icon, const QString& title, const QString& subtitle, const QString& objectName,
                   const QString& route) {
    // The route is captured by value because the click comes long after the constructor's
    // arguments are gone.
    auto* tile = new TappableFrame([route] {
        if (!routes::open(route))
            showSnackBar(QStringLiteral("Cet écran n'est pas encore disponible"));
    });
    tile->setObjectName(objectName);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(4);
    column->addWidget(new IconLabel(icon, 26, &AppColorsData::gold, tile));
    column->addWidget(textLabel(title, TextStyle::TitleSmall, tile));
    column->addWidget(textLabel(subtitle, TextStyle::BodySmall, tile));
    return tile;
}

// Adds a value label and then its caption to `column` and returns the value label. The constructor
// fetches the caption of the sales count as item 1 of that column, so the order of the two must
// stay.
QLabel* stat(QVBoxLayout* column, const QString& objectName, const QString& label, bool big) {
    QLabel* value = plainLabel({});
    value->setObjectName(objectName);
    value->setProperty("textStyle", big ? QStringLiteral("titleMedium") : QStringLiteral("titleSmall"));
    value->setTextInteractionFlags(Qt::NoTextInteraction);
    value->setMinimumWidth(0);
    // An ignored width hint lets the label shrink below its text, so a long amount cannot push the
    // card wider; the column's stretch alone decides the width.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(value);
    QLabel* caption = textLabel(label, TextStyle::BodySmall);
    caption->setWordWrap(false);
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(caption);
    return value;
}

constexpr int kTileGap = 8;

// Fonts and fixed sizes shared by both tile painters. Their size() and paint() build it from a
// font, so the height reserved for a row agrees with what is drawn in it.
struct TileMetrics {
    QFont title, small;
    static constexpr int kPad = 14, kIcon = 40, kButton = 40;
    explicit TileMetrics(const QFont& base)
        : title(RowCanvas::font(base, TextStyle::TitleSmall)),
          small(RowCanvas::font(base, TextStyle::BodySmall)) {}
    int height() const {
        // The taller of the button and the two text lines, plus 16 of margin. With lines of 20 and
        // 16 the text needs 38, so the button's 40 wins and the row is 56; with 24 and 18 the text
        // needs 44 and the row is 60.
        return 16 + std::max(kButton, QFontMetrics(title).height() + 2 + QFontMetrics(small).height());
    }
};

// The tile's card, icon and two lines; returns the room left at the right for its buttons.
int paintTile(RowCanvas& canvas, const TileMetrics& m, char32_t icon, const QString& nom,
              const char* hintName, const QString& hint, int buttonsWidth, bool tappable) {
    const AppColorsData& c = canvas.colors();
    const QRect box = canvas.rect();
    // Hover lights a tile just when tapping it does something; keyboard focus lights it in either
    // case.
    const bool lit = (tappable && canvas.state().hovered) || canvas.state().focused;
    canvas.panel(box, 12, c.card, lit ? c.gold : c.border);
    const QRect iconBox(box.left() + TileMetrics::kPad, box.center().y() - TileMetrics::kIcon / 2,
                        TileMetrics::kIcon, TileMetrics::kIcon);
    canvas.icon("icone", iconBox, icon, 24, c.gold);
    const int x = iconBox.right() + 12;
    // QRect::right() is the last pixel inside. For a row 300 wide starting at 0, right is 299 and
    // the text starts at 65; with 68 of buttons, 150 is left, so the text stops at 215, 8 short of
    // the buttons that begin at 223.
    const int width = box.right() - 8 - buttonsWidth - 8 - x;
    const int titleHeight = QFontMetrics(m.title).height();
    const int smallHeight = QFontMetrics(m.small).height();
    const int top = box.center().y() - (titleHeight + 2 + smallHeight) / 2;
    canvas.text("nom", QRect(x, top, width, titleHeight), RowCanvas::oneLine(nom), m.title, c.textPrimary);
    canvas.text(hintName, QRect(x, top + titleHeight + 2, width, smallHeight), hint, m.small, c.textMuted);
    return box.right() - 8;
}

// A square centred in the row's height, whose right edge is at `right`; callers pass the edge left
// over by whatever was placed before it.
QRect buttonBox(const QRect& row, int right) {
    return {right - TileMetrics::kButton, row.center().y() - TileMetrics::kButton / 2, TileMetrics::kButton,
            TileMetrics::kButton};
}

} // namespace

namespace pos_home {

namespace {

// Adds the sales of one local calendar day, cancelled ones left out; each
// day's clock changes are looked up once rather than a date parse per sale.
class DayCount {
public:
    // The bounds come from the start of two successive local days, not from adding 24 hours, so a
    // day of 23 or 25 hours at a clock change is still covered exactly.
    explicit DayCount(const QDate& day)
        : m_from(day.startOfDay().toMSecsSinceEpoch()),
          m_to(day.addDays(1).startOfDay().toMSecsSinceEpoch()) {}

    void add(const Vente& vente) {
        if (vente.annule)
            return;
        // A stamp that cannot be read leaves the sale out. The range is half open: a sale at
        // exactly midnight belongs to the day that begins, never to both.
        const std::optional<qint64> at = m_stamps.instant(vente.createdAt);
        if (!at || *at < m_from || *at >= m_to)
            return;
        ++m_resume.nbVentes;
        m_resume.ca += vente.shownTotal();
    }
    const ResumeJour& resume() const { return m_resume; }

private:
    qint64 m_from;
    qint64 m_to;
    LocalStamps m_stamps;
    ResumeJour m_resume;
};

// What the last summary found in a till's stored list: a list read again
// unchanged (the same size and hash) on the same day gives the same figures.
struct TillFigures {
    QDate day;
    // No real list has size -1, so a default record, as the map creates for a till not met before,
    // never passes for a known one.
    qsizetype size = -1;
    size_t hash = 0;
    ResumeJour figures;
};

// Lives as long as the program, so a page opened again still profits from it. It has no lock:
// calculerResumeJour alone touches it, on the GUI thread, and hands the worker a copy of the
// entry.
std::map<QString, TillFigures>& lastFigures() {
    static std::map<QString, TillFigures> figures;
    return figures;
}

// Calls `each` with the text of every element of the JSON array `text`, each
// to be parsed alone: tens of thousands of sales then never lie in memory as
// one document. False as soon as `each` does, or where the text is not an
// array of objects separated as JSON separates them (what is inside an
// element is left to its parser).
bool forEachObject(QByteArrayView text, const std::function<bool(QByteArrayView)>& each) {
    const char* at = text.begin();
    const char* const end = text.end();
    const auto skipSpace = [&] {
        while (at != end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t'))
            ++at;
    };
    // Skips white space, then consumes `c` if it comes next; when it does not, the position stays
    // on the other character so that another one can be tried.
    const auto take = [&](char c) {
        skipSpace();
        if (at == end || *at != c)
            return false;
        ++at;
        return true;
    };
    // An empty text fails here, whereas `[]` succeeds without a single call to `each`.
    if (!take('['))
        return false;
    bool first = true;
    while (!take(']')) {
        // A comma is required before each element but the first, and an opening brace must follow
        // it. `[{},]` therefore fails: after the comma the scan meets `]` instead of `{`.
        if ((!first && !take(',')) || !take('{'))
            return false;
        first = false;
        // take() has already stepped past the brace; going one back puts it into the element's
        // text, and the depth starts at 1 to account for it.
        const char* const start = at - 1;
        int depth = 1;
        bool inText = false;
        // Finds the element's end by counting brackets outside strings. In `{"a":"}"}` the quoted
        // brace is passed over and the last one brings the depth to 0. Braces and square brackets
        // share one counter, since a mismatched pair is refused later by the element's parser.
        for (; at != end && depth > 0; ++at) {
            if (inText) {
                // The character after a backslash is skipped, so an escaped quote does not end the
                // string. The test against `end` keeps this extra step and the loop's own from
                // running past the text.
                if (*at == '\\' && at + 1 != end)
                    ++at;
                else if (*at == '"')
                    inText = false;
            } else if (*at == '"') {
                inText = true;
            } else if (*at == '{' || *at == '[') {
                ++depth;
            } else if (*at == '}' || *at == ']') {
                --depth;
            }
        }
        // A depth above 0 means the text stopped in the middle of an element. Otherwise `at` is
        // just past the closing brace, which makes the view cover the element whole.
        if (depth > 0 || !each(QByteArrayView(start, at)))
            return false;
    }
    skipSpace();
    // White space may follow the array, nothing else. Elements have been handed to `each` by the
    // time this fails, so the caller must throw away what it gathered on false.
    return at == end;
}

// Runs `work` on the summary's own thread (one, so that its memory comes from
// one arena); the future holds its result, or its failure (an allocation that
// fails while a huge list is parsed), thrown again where the future is awaited
// rather than ending the program on the worker.
template <typename Work> auto onWorker(Work work) -> QFuture<decltype(work())> {
    static QThreadPool thread;
    thread.setMaxThreadCount(1);
    // QPromise can be moved but not copied; the shared pointer makes the task copyable and keeps
    // the promise alive until the worker has finished with it.
    auto promise = std::make_shared<QPromise<decltype(work())>>();
    promise->start();
    thread.start([promise, work = std::move(work)] {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Reached after a result and after a failure alike; without it the coroutine awaiting the
        // future would never resume.
        promise->finish();
    });
    return promise->future();
}

// On a worker: the figures of the stored list, or `known`'s when it is the same.
std::optional<TillFigures> tillFigures(const QByteArray& stored, const QDate& day, const TillFigures& known) {
    // The hash uses a fixed seed so that values from different calls can be compared. Hashing
    // costs far less than parsing, which an unchanged list then skips altogether.
    TillFigures seen{day, stored.size(), qHash(QByteArrayView(stored), 0), {}};
    // The day is part of the match: the same bytes read after midnight must be counted anew, as
    // yesterday's sales no longer belong.
    if (known.day == seen.day && known.size == seen.size && known.hash == seen.hash)
        return known;
    const std::optional<ResumeJour> figures = resumeDuTexte(stored, day);
    // No figures means the list did not read whole; nothing is remembered and the caller falls
    // back to the till's own reading.
    if (!figures)
        return std::nullopt;
    seen.figures = *figures;
    return seen;
}

// What a worker made of one till's stored list.
struct TillRead {
    bool read = false;   // false: the store failed there; the list is read on the GUI thread then
    bool stored = false; // the till has a stored list
    std::optional<TillFigures> figures; // none: not a list of sales whole
};

using StoredRead = std::function<std::optional<QByteArray>()>;

// On a worker: reads the list with `read`, then its figures.
TillRead readTill(const StoredRead& read, const QDate& day, const TillFigures& known) {
    std::optional<QByteArray> stored;
    // Just the read is guarded. Its failure becomes a default TillRead, which asks for a second
    // attempt on the GUI thread, while a failure in the counting below travels through the future
    // to whoever awaits it.
    try {
        stored = read();
    } catch (const std::exception&) {
        return {};
    }
    if (!stored)
        return {true, false, std::nullopt};
    return {true, true, tillFigures(*stored, day, known)};
}

} // namespace

// All or nothing: if the fourth of ten sales is damaged, the scan stops there and no figures come
// back, rather than the total of the first three, which would look complete.
std::optional<ResumeJour> resumeDuTexte(const QByteArray& stored, const QDate& day) {
    DayCount count(day);
    // Each element is parsed in place: fromRawData copies nothing and is valid here because
    // `stored` outlives the call.
    const bool whole = forEachObject(stored, [&count](QByteArrayView element) {
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(element.data(), element.size()), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return false;
        try {
            count.add(Vente::fromJson(document.object()));
        } catch (const std::exception&) {
            return false;
        }
        return true;
    });
    return whole ? std::optional(count.resume()) : std::nullopt;
}

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<ResumeJour> calculerResumeJour(QDateTime now, std::function<bool()> wanted) {
    // The day is fixed once for the whole run, so a computation that crosses midnight does not mix
    // two days between tills.
    const QDate day = now.date();
    ResumeJour resume;
    const QList<Caisse> caisses = pos_models::loadCaisses();
    for (const Caisse& caisse : caisses) {
        // One list a turn of the event loop.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // Checked after each wait, since the page may have closed or asked again meanwhile. The
        // empty result is not shown: rechargerResume makes the same check before using it.
        if (!wanted())
            co_return ResumeJour{};
        // A copy, because the worker reads it while this thread may change the map. For a till not
        // met before, the lookup inserts a default entry that matches no list.
        const TillFigures known = lastFigures()[caisse.id];
        // The stored text (megabytes for a busy till) is read on the worker too,
        // through a store connection of its own, where the store allows it;
        // else, or when that read fails, it is read here and counted there.
        StoredRead read = pos_models::ventesCaisseUtf8Apart(caisse.id);
        TillRead found;
        // At most two passes. The first uses the separate reader if there is one; if that reports
        // a failed read, or there is none, the text is read here. A pass with text already in hand
        // cannot fail to read, which ends the loop.
        for (bool apart = bool(read); !found.read; apart = false) {
            if (!apart) {
                const std::optional<QByteArray> stored = pos_models::ventesCaisseUtf8(caisse.id);
                // The reader now just returns the text already held, so both ways go through the
                // same readTill and the counting still happens on the worker.
                read = [stored] { return stored; };
            }
            QFuture<TillRead> reading = onWorker([read, day, known] { return readTill(read, day, known); });
            found = co_await reading;
            if (!wanted())
                co_return ResumeJour{};
        }
        // A till without a stored list adds nothing to the totals; its cache entry, perhaps just
        // inserted by the lookup above, is removed.
        if (!found.stored) {
            lastFigures().erase(caisse.id);
            continue;
        }
        ResumeJour figures;
        if (found.figures) {
            // Remembered after the `wanted` check, on the GUI thread, and kept for the next run to
            // compare against.
            lastFigures()[caisse.id] = *found.figures;
            figures = found.figures->figures;
        } else {
            // A list that does not read whole: read as the till reads it, which
            // sets the unreadable part aside and tells the user.
            lastFigures().erase(caisse.id);
            // This slower count stays on the GUI thread and is not cached, so the list is examined
            // again at the next summary.
            DayCount count(day);
            for (const Vente& vente : pos_models::loadVentesCaisse(caisse.id))
                count.add(vente);
            figures = count.resume();
        }
        // Turnover and count are summed; the average basket is asked of the combined summary when
        // it is displayed, not averaged over the tills.
        resume.ca += figures.ca;
        resume.nbVentes += figures.nbVentes;
    }
    co_return resume;
}

// Compares dates in local time: on a device at UTC+1, a stamp of 23:30 UTC belongs to the
// following day. Cancelled sales are not told apart here, unlike in DayCount.
bool venteDuJour(const Vente& vente, const QDate& day) {
    const QDateTime at = QDateTime::fromString(vente.createdAt, Qt::ISODateWithMs);
    return at.isValid() && at.toLocalTime().date() == day;
}

// Uses the sync service's own test for a waiting sale, so the number shown to the user and what
// the service means by waiting cannot drift apart. A failed load is thrown to the caller.
int ventesEnAttente(const QString& caisseId) {
    const QList<Vente> ventes = pos_models::loadVentesCaisse(caisseId);
    return int(std::count_if(ventes.cbegin(), ventes.cend(), &PosSyncService::_enAttente));
}

QString questionSuppression(const QString& nomCaisse) {
    // The name is shortened before it is isolated, so the cut cannot remove the marks that keep a
    // right-to-left name from disturbing the sentence.
    return QStringLiteral("« %1 » sera supprimée avec son catalogue et ne figurera plus dans les résumés.")
        .arg(isolated(nomCourt(nomCaisse)));
}

QString ventesNonEnvoyees(int count, const QString& nomCaisse) {
    // `.arg` binds tighter than `+`, so it fills the sentence alone and the count is simply put in
    // front.
    return QString::number(count) +
           QStringLiteral(" vente(s) de « %1 » n'ont pas pu être envoyées. Elles restent enregistrées sur "
                          "cet appareil et partiront à la prochaine synchronisation.")
               .arg(isolated(nomCourt(nomCaisse)));
}

} // namespace pos_home

QSize CaisseTilePainter::size(const QFont& font) const {
    return {300, TileMetrics(font).height()};
}

void CaisseTilePainter::paint(RowCanvas& canvas, const CaisseTileRecord& tile) const {
    const TileMetrics m(canvas.view().font());
    // Room for the arrow, 28, plus 40 for the bin when the till may be deleted; a till without a
    // bin gives that space to its name.
    const int buttons = (tile.supprimable ? TileMetrics::kButton : 0) + 28;
    const int right = paintTile(canvas, m, pos_icons::pos, tile.caisse.nom, "hint",
                                QStringLiteral("Appuyer pour ouvrir"), buttons, true);
    const QRect arrow(right - 28, canvas.rect().center().y() - 14, 28, 28);
    canvas.icon("ouvrir", arrow, kForward, 20, canvas.colors().textMuted);
    // The bin sits left of the arrow. Its name, "supprimer", is the one caisseActivated passes to
    // buttonHit; the two must change together.
    if (tile.supprimable)
        canvas.icon("supprimer", buttonBox(canvas.rect(), arrow.left()), kDelete, 22,
                    canvas.colors().textMuted);
}

QSize ServeurTilePainter::size(const QFont& font) const {
    return {300, TileMetrics(font).height()};
}

void ServeurTilePainter::paint(RowCanvas& canvas, const Serveur& serveur) const {
    const TileMetrics m(canvas.view().font());
    // The dots are fixed text and say nothing of the real code, not even its length. The tile is
    // passed as not tappable, so hovering does not light it.
    const int right = paintTile(canvas, m, pos_icons::person, serveur.nom, "pin",
                                QStringLiteral("PIN : ••••"), TileMetrics::kButton, false);
    canvas.icon("supprimer", buttonBox(canvas.rect(), right), kDelete, 22, canvas.colors().textMuted);
}

PosHomeScreen::PosHomeScreen(Place place, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PosHomeScreen"));
    m_page = new PageScaffold(this, QStringLiteral("POS / Caisse"));
    AppBar* bar = m_page->appBar();
    if (place == Place::Tab) {
        // A main-screen tab has no page beneath it.
        bar->setLeading(0, {});
        bar->leadingButton()->hide();
    }
    QToolButton* dashboard = iconToolButton(kDashboard, QStringLiteral("Tableau de bord POS"),
                                            QStringLiteral("tableauDeBord"), bar);
    connect(dashboard, &QToolButton::clicked, this, [] {
        if (!routes::open(route::posDashboard))
            showSnackBar(QStringLiteral("Cet écran n'est pas encore disponible"));
    });
    bar->addAction(dashboard);
    QVBoxLayout* column = m_page->column();

    // The day summary card.
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("_ResumeJourCard"));
    card->setProperty("card", QStringLiteral("accent"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 14, 16, 14);
    auto* header = new QHBoxLayout;
    header->addWidget(new IconLabel(kToday, 18, &AppColorsData::gold, card));
    header->addWidget(textLabel(QStringLiteral("Aujourd'hui"), TextStyle::SectionTitle, card), 1);
    cardColumn->addLayout(header);
    // While the figures are computed, a progress indicator stands in their place.
    m_resumePile = new QStackedLayout;
    m_figures = new QWidget(card);
    auto* figures = new QHBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(10);
    // As the labels ignore their width hints, the stretches set the shares: with 4, 2 and 3, a
    // spare width of 270 is split into 120, 60 and 90.
    const auto addFigure = [&](int stretch) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        figures->addLayout(box, stretch);
        return box;
    };
    const auto separator = [&] {
        auto* line = new QFrame(card);
        line->setFrameShape(QFrame::VLine);
        figures->addWidget(line);
    };
    QVBoxLayout* caBox = addFigure(4);
    m_ca = stat(caBox, QStringLiteral("ca"), QStringLiteral("Chiffre d'affaires"), true);
    separator();
    QVBoxLayout* nbBox = addFigure(2);
    m_nb = stat(nbBox, QStringLiteral("nbVentes"), QString(), false);
    // Item 1 is the caption that stat() adds after the value. It is kept because its wording
    // changes between singular and plural with the count.
    m_nbLabel = qobject_cast<QLabel*>(nbBox->itemAt(1)->widget());
    m_nbLabel->setObjectName(QStringLiteral("nbVentesLabel"));
    separator();
    QVBoxLayout* panierBox = addFigure(3);
    m_panier = stat(panierBox, QStringLiteral("panierMoyen"), QStringLiteral("Panier moyen"), false);
    m_resumePile->addWidget(m_figures);
    m_calcul = new QWidget(card);
    m_calcul->setObjectName(QStringLiteral("resumeEnCours"));
    auto* calculRow = new QHBoxLayout(m_calcul);
    calculRow->setContentsMargins(0, 0, 0, 0);
    calculRow->addWidget(new ProgressRing(20, 2, QColor(), m_calcul), 0, Qt::AlignCenter);
    m_resumePile->addWidget(m_calcul);
    cardColumn->addLayout(m_resumePile);
    column->addWidget(card);

    m_page->addRow(quickTile(kRestaurant, QStringLiteral("Restaurant"), QStringLiteral("Gestion des tables"),
                             QStringLiteral("restaurant"), route::posRestaurant),
                   quickTile(kDashboard, QStringLiteral("Tableau de bord"),
                             QStringLiteral("Stats temps réel"), QStringLiteral("tableauDeBordTile"),
                             route::posDashboard));

    // Adds a title row to the page and returns its button for the caller to connect. It captures
    // local variables by reference, so it must not be kept beyond the constructor.
    const auto sectionHeader = [&](const QString& title, const QString& action, const QString& objectName) {
        auto* row = new QHBoxLayout;
        row->addWidget(textLabel(title, TextStyle::SectionTitle, this), 1);
        auto* button = new QPushButton(action, this);
        button->setObjectName(objectName);
        button->setProperty("variant", QStringLiteral("text"));
        button->setIcon(materialQIcon(pos_icons::add, AppColors::gold(), 18));
        row->addWidget(button);
        column->addSpacing(8);
        column->addLayout(row);
        return button;
    };
    connect(sectionHeader(QStringLiteral("Mes caisses"), QStringLiteral("Nouvelle"),
                          QStringLiteral("nouvelleCaisse")),
            &QPushButton::clicked, this, [this] { _showAddCaisse(); });
    m_caissesErreur = plainLabel({}, this);
    m_caissesErreur->setObjectName(QStringLiteral("caissesErreur"));
    m_caissesErreur->setProperty("fieldError", true);
    m_caissesErreur->setWordWrap(true);
    m_caissesErreur->hide();
    column->addWidget(m_caissesErreur);
    m_caissesList = new PosTileList<CaisseTileRecord>(std::make_unique<CaisseTilePainter>(),
                                                      QStringLiteral("caisses"), kTileGap, this);
    m_caissesList->model().setText([](const CaisseTileRecord& t) { return t.caisse.nom; });
    connect(m_caissesList, &ListView::rowActivated, this, &PosHomeScreen::caisseActivated);
    column->addWidget(m_caissesList);
    connect(sectionHeader(QStringLiteral("Serveurs"), QStringLiteral("Ajouter"),
                          QStringLiteral("ajouterServeur")),
            &QPushButton::clicked, this, [this] { _showAddServeur(); });
    auto* info = new QFrame(this);
    info->setObjectName(QStringLiteral("aucunServeur"));
    info->setProperty("card", true);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(14, 12, 14, 12);
    infoRow->addWidget(new IconLabel(pos_icons::info, 18, &AppColorsData::textMuted, info));
    infoRow->addWidget(
        textLabel(QStringLiteral("Aucun serveur — les ventes sont anonymes"), TextStyle::BodyMuted, info), 1);
    // Hidden until the servers have been read; rechargerServeurs decides whether it shows.
    info->hide();
    m_aucunServeur = info;
    column->addWidget(info);
    m_serveursList = new PosTileList<Serveur>(std::make_unique<ServeurTilePainter>(),
                                              QStringLiteral("serveurs"), kTileGap, this);
    m_serveursList->model().setText([](const Serveur& s) { return s.nom; });
    connect(m_serveursList, &ListView::rowActivated, this, &PosHomeScreen::serveurActivated);
    column->addWidget(m_serveursList);
    column->addStretch();

    // Both loads write to the lists, the error label and the notice above, so they must stay after
    // the creation of all of these.
    rechargerCaisses();
    rechargerServeurs();
    // Computed once the page shows.
    afficherResume(false);
}

// Raising the request number makes a computation left from an earlier visit unwanted, and the
// progress ring covers its old figures until the new ones arrive.
void PosHomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sales made elsewhere count on each new visit, computed once the page's
    // frame is drawn: paints reach the widgets that paint, so watched from the application.
    ++m_resumeDemande;
    afficherResume(false);
    m_resumeApresPeinture = true;
    // On the application the filter sees the events of all widgets, so eventFilter removes it at
    // the first matching paint. Installing it again before then does not make it run twice.
    qApp->installEventFilter(this);
    // Once this page is drawn and before a till is opened from it: the selling
    // screen's first frame then draws with what is already loaded.
    QTimer::singleShot(300, this, [this] { pos_selling::warmUp(window()); });
}

bool PosHomeScreen::eventFilter(QObject* watched, QEvent* event) {
    // The flag is tested first to keep the filter cheap. A paint of a child widget counts as well,
    // and the type check must precede the cast to QWidget.
    if (m_resumeApresPeinture && event->type() == QEvent::Paint && watched->isWidgetType() &&
        (watched == this || isAncestorOf(static_cast<QWidget*>(watched)))) {
        m_resumeApresPeinture = false;
        qApp->removeEventFilter(this);
        // A filter runs before the event is delivered. Queuing the call lets the paint happen
        // first; a direct call would start the computation ahead of the frame it is meant to wait
        // for.
        QMetaObject::invokeMethod(
            this, [this] { rechargerResume(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

bool PosHomeScreen::resumeEnCours() const {
    return m_resumePile->currentWidget() == m_calcul;
}

QCoro::Task<> PosHomeScreen::rechargerResume() {
    // Each call takes the next number. If request 5 is still waiting when 6 starts, `wanted` turns
    // false for 5, which ends without touching the card, whichever finishes first.
    const int demande = ++m_resumeDemande;
    const QPointer<PosHomeScreen> self(this);
    const std::function<bool()> wanted = [self, demande] { return self && self->m_resumeDemande == demande; };
    afficherResume(false);
    ResumeJour resume;
    try {
        const QDateTime now = QDateTime::currentDateTime();
        resume = co_await pos_home::calculerResumeJour(now, wanted);
    } catch (...) {
        // Not reported: the card shows zero figures.
        resume = {};
    }
    // Must come before any member is used: after the wait the page itself may be gone, and
    // `wanted` tests that through the QPointer.
    if (!wanted())
        co_return;
    m_resume = resume;
    afficherResume(true);
}

void PosHomeScreen::afficherResume(bool pret) {
    m_resumePile->setCurrentWidget(pret ? m_figures : m_calcul);
    // While waiting, the old texts stay in the hidden labels; they are replaced when a result is
    // ready.
    if (!pret)
        return;
    m_ca->setText(fcfa(m_resume.ca));
    m_nb->setText(QString::number(m_resume.nbVentes));
    // French keeps the singular for 0 and 1; from 2 the label reads "Ventes".
    m_nbLabel->setText(m_resume.nbVentes > 1 ? QStringLiteral("Ventes") : QStringLiteral("Vente"));
    m_panier->setText(fcfa(m_resume.panierMoyen()));
}

void PosHomeScreen::rechargerCaisses() {
    try {
        m_caisses = pos_models::loadCaisses();
    } catch (...) {
        // On failure the error takes the place of the list, and the cached tills are emptied so
        // that they agree with what is shown.
        m_caisses.clear();
        m_caissesErreur->setText(QStringLiteral("Erreur : ") + userMessage(std::current_exception()));
        m_caissesErreur->show();
        m_caissesList->model().setRecords({});
        m_caissesList->hide();
        return;
    }
    m_caissesErreur->hide();
    // The last till cannot be deleted. The flag is the same for all tiles and is worked out again
    // at each reload: with two tills both have a bin, and once one is deleted the other loses it.
    const bool supprimable = m_caisses.size() >= 2;
    QList<CaisseTileRecord> tiles;
    tiles.reserve(m_caisses.size());
    for (const Caisse& caisse : std::as_const(m_caisses))
        tiles.append({caisse, supprimable});
    m_caissesList->model().setRecords(std::move(tiles));
    m_caissesList->show();
}

void PosHomeScreen::rechargerServeurs() {
    try {
        m_serveurs = pos_models::loadServeurs();
        m_serveursLus = true;
    } catch (...) {
        // Nothing shown; tills then open without sign-in.
        m_serveurs.clear();
        m_serveursLus = false;
        // With the list unreadable, the notice that there are no servers would be a false claim,
        // so it is hidden too.
        m_aucunServeur->hide();
        m_serveursList->model().setRecords({});
        return;
    }
    m_aucunServeur->setVisible(m_serveurs.isEmpty());
    m_serveursList->model().setRecords(m_serveurs);
}

void PosHomeScreen::caisseActivated(int row) {
    // Copied out of the list, because opening or deleting waits on dialogs during which the
    // records may be replaced.
    const Caisse caisse = m_caissesList->record(row).caisse;
    if (m_caissesList->buttonHit(row, {QStringLiteral("supprimer")}).isEmpty())
        _openCaisse(caisse, m_serveursLus ? m_serveurs : QList<Serveur>{});
    else if (m_caissesList->record(row).supprimable)
        supprimerCaisse(caisse);
}

void PosHomeScreen::serveurActivated(int row) {
    // The tile itself has no tap action.
    if (!m_serveursList->buttonHit(row, {QStringLiteral("supprimer")}).isEmpty())
        supprimerServeur(m_serveursList->record(row));
}

void PosHomeScreen::_showAddCaisse() {
    auto* dialog = new SheetScaffold(QStringLiteral("Nouvelle caisse"));
    dialog->setObjectName(QStringLiteral("nouvelleCaisseDialog"));
    auto* nom = new QLineEdit(dialog);
    nom->setObjectName(QStringLiteral("nomCaisse"));
    nom->setPlaceholderText(QStringLiteral("Nom (ex: Bar VIP)"));
    nom->setAccessibleName(QStringLiteral("Nom (ex: Bar VIP)"));
    auto* field = new CaptionedField(QString(), nom,
                                     checks::required(nom, QStringLiteral("Le nom est requis")), dialog);
    dialog->column()->addWidget(field);
    QPushButton* cancel = dialog->addAction(QStringLiteral("Annuler"));
    cancel->setObjectName(QStringLiteral("annuler"));
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QPushButton* create = dialog->addAction(QStringLiteral("Créer"), QString());
    create->setObjectName(QStringLiteral("creer"));
    // The dialog has no tie to the page's lifetime, so its handlers reach the page through a
    // QPointer.
    const QPointer<PosHomeScreen> self(this);
    // Shared by the button and the Enter key, so both validate and save in the same way.
    const auto creer = [self, dialog, nom, field] {
        if (!field->validate())
            return;
        const QString texte = nom->text().trimmed();
        try {
            // Read afresh from the store rather than taken from the page's copy, so the new till
            // is added to what is stored at that moment.
            QList<Caisse> caisses = pos_models::loadCaisses();
            caisses.append({nouvelId(), texte, pos_models::maintenant()});
            pos_models::saveCaisses(caisses);
        } catch (...) {
            // The dialog stays open with what was typed.
            pos_screens::echec(std::current_exception());
            return;
        }
        if (self) {
            self->rechargerCaisses();
            dialog->close(true);
        }
    };
    connect(create, &QPushButton::clicked, dialog, creer);
    connect(nom, &QLineEdit::returnPressed, dialog, creer);
    dialog->openAsDialog();
    nom->setFocus();
}

void PosHomeScreen::_showAddServeur() {
    auto* sheet = new SheetScaffold(QStringLiteral("Nouveau serveur"));
    sheet->setObjectName(QStringLiteral("nouveauServeurSheet"));
    auto* nom = new QLineEdit(sheet);
    nom->setObjectName(QStringLiteral("nomServeur"));
    nom->setPlaceholderText(QStringLiteral("Nom du serveur"));
    nom->addAction(materialQIcon(pos_icons::person, AppColors::textMuted(), 18), QLineEdit::LeadingPosition);
    auto* nomField =
        new CaptionedField(QString(), nom, checks::required(nom, QStringLiteral("Le nom est requis")), sheet);
    sheet->column()->addWidget(nomField);
    // Hidden as typed: what was typed is kept whole and refused under the
    // field, never cut or filtered into another code than the one meant.
    auto* pin = new QLineEdit(sheet);
    pin->setObjectName(QStringLiteral("pinServeur"));
    pin->setPlaceholderText(QStringLiteral("Code PIN (4 chiffres)"));
    pin->addAction(materialQIcon(kLock, AppColors::textMuted(), 18), QLineEdit::LeadingPosition);
    pin->setEchoMode(QLineEdit::Password);
    pin->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* pinField = new CaptionedField(
        QString(), pin,
        [pin] {
            // The pattern is compiled once. The whole text must match: "0042" passes, while
            // "12345", "12 4" or a code with a leading space is refused with the message.
            static const QRegularExpression fourDigits = wholeTextPattern(QStringLiteral("[0-9]{4}"));
            return fourDigits.match(pin->text()).hasMatch()
                       ? QString()
                       : QStringLiteral("Le code PIN : exactement 4 chiffres, sans espace ni lettre");
        },
        sheet);
    sheet->column()->addWidget(pinField);
    auto* add =
        new QPushButton(materialQIcon(pos_icons::check, Qt::white, 18), QStringLiteral("Ajouter"), sheet);
    add->setObjectName(QStringLiteral("ajouter"));
    add->setMinimumHeight(48);
    sheet->column()->addWidget(add);
    const QPointer<PosHomeScreen> self(this);
    connect(add, &QPushButton::clicked, sheet, [self, sheet, nom, pin, nomField, pinField] {
        // The name is validated before the condition and its result kept, so both fields show
        // their errors at once; joined in one expression, the first failure would hide the second.
        const bool nomLu = nomField->validate();
        if (!pinField->validate() || !nomLu)
            return;
        const QString texte = nom->text().trimmed();
        try {
            QList<Serveur> serveurs = pos_models::loadServeurs();
            Serveur serveur;
            serveur.id = nouvelId();
            serveur.nom = texte;
            serveur.definirPin(pin->text());
            serveurs.append(serveur);
            pos_models::saveServeurs(serveurs);
        } catch (...) {
            pos_screens::echec(std::current_exception());
            return;
        }
        // The typed code is wiped from the field once the server is saved. After a failed save it
        // stays, so the user can try again.
        pin->clear();
        if (self) {
            self->rechargerServeurs();
            sheet->close(true);
        }
    });
    sheet->openAsSheet();
    nom->setFocus();
}

// Acts at once, without a question. Matching by id leaves another server of the same name alone,
// and the tile disappears just when the save has succeeded and the list is read again.
void PosHomeScreen::supprimerServeur(const Serveur& serveur) {
    QList<Serveur> rest;
    for (const Serveur& s : std::as_const(m_serveurs))
        if (s.id != serveur.id)
            rest.append(s);
    try {
        pos_models::saveServeurs(rest);
    } catch (...) {
        pos_screens::echec(std::current_exception());
        return;
    }
    rechargerServeurs();
}

QCoro::Task<> PosHomeScreen::supprimerCaisse(Caisse caisse) {
    // One deletion at a time: the dialogs and the sync suspend this method, and the flag blocks a
    // second tap on a bin meanwhile. An early exit added below while the page still exists must
    // call done(), or later deletions would be ignored.
    if (m_deleting)
        co_return;
    m_deleting = true;
    const QPointer<PosHomeScreen> self(this);
    const auto done = [self] {
        if (self)
            self->m_deleting = false;
    };
    // The till goes with its catalogue and its place in the summaries: asked first.
    const bool sure =
        co_await confirmDialog(QStringLiteral("Supprimer la caisse ?"),
                               pos_home::questionSuppression(caisse.nom), QStringLiteral("Supprimer"));
    if (!self)
        co_return;
    if (!sure) {
        done();
        co_return;
    }
    // Send the till's waiting sales first; those that cannot go stay stored and go with a later sync.
    int enAttente = 0;
    // Errors here do not stop the deletion. If the count fails it stays 0 and no warning follows;
    // if the sync fails, the count below tells how many sales remain.
    try {
        enAttente = pos_home::ventesEnAttente(caisse.id);
        if (enAttente > 0) {
            const auto service = providers().read(posSyncServiceProvider);
            co_await service->synchroniser();
        }
    } catch (...) {
    }
    if (!self)
        co_return;
    if (enAttente > 0) {
        try {
            // Counted again to warn about what is really left: of 5 waiting sales, if 3 were sent,
            // the dialog says 2. Should this read fail, the earlier 5 stands and the user is still
            // warned.
            enAttente = pos_home::ventesEnAttente(caisse.id);
        } catch (...) {
        }
    }
    if (enAttente > 0) {
        auto* dialog = new SheetScaffold(QStringLiteral("Ventes non envoyées"));
        dialog->setObjectName(QStringLiteral("ventesNonEnvoyeesDialog"));
        QLabel* text =
            textLabel(pos_home::ventesNonEnvoyees(enAttente, caisse.nom), TextStyle::BodyMedium, dialog);
        text->setObjectName(QStringLiteral("message"));
        dialog->column()->addWidget(text);
        QPushButton* keep = dialog->addAction(QStringLiteral("Garder la caisse"));
        keep->setObjectName(QStringLiteral("garder"));
        connect(keep, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
        QPushButton* yes =
            dialog->addAction(QStringLiteral("Supprimer quand même"), QStringLiteral("danger"));
        yes->setObjectName(QStringLiteral("supprimerQuandMeme"));
        connect(yes, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
        const QVariant answer = co_await dialog->openAsDialog();
        if (!self)
            co_return;
        // An answer without a value converts to false, so the till goes just when the dialog
        // closed with true, as the "Supprimer quand même" button does.
        if (!answer.toBool()) {
            done();
            co_return;
        }
    }
    // Built from the page's list as it stands after the waits, with the till left out by its id.
    QList<Caisse> rest;
    for (const Caisse& c : std::as_const(m_caisses))
        if (c.id != caisse.id)
            rest.append(c);
    try {
        pos_models::saveCaisses(rest);
    } catch (...) {
        pos_screens::echec(std::current_exception());
    }
    // Runs after a failed save too. The reload then reads the store again, so a till that could
    // not be removed reappears with its tile, and the summary is recomputed over the tills that
    // remain.
    done();
    rechargerCaisses();
    rechargerResume();
}

QCoro::Task<> PosHomeScreen::_openCaisse(Caisse caisse, QList<Serveur> serveurs) {
    const QPointer<PosHomeScreen> self(this);
    std::optional<Serveur> serveur;
    // With no servers, or none readable, the till opens without sign-in. Otherwise a sign-in that
    // yields nobody stops here and the till stays closed.
    if (!serveurs.isEmpty()) {
        serveur = co_await _ServeurPinSheet::signIn(serveurs);
        if (!serveur || !self)
            co_return;
    }
    routes::Args args{{QStringLiteral("caisseId"), caisse.id}, {QStringLiteral("caisseNom"), caisse.nom}};
    args.insert(QStringLiteral("caisse"), caisse.toJson());
    // The server's entries are added just after a sign-in; their absence tells the selling screen
    // that there is none.
    if (serveur) {
        args.insert(QStringLiteral("serveurNom"), serveur->nom);
        args.insert(QStringLiteral("serveur"), serveur->toJson());
    }
    // Tested first so that a missing screen gives a message instead of an attempt to open it.
    if (!routes::has(route::posCaisse)) {
        showSnackBar(QStringLiteral("L'écran de vente n'est pas encore disponible"));
        co_return;
    }
    // Waits until the selling screen closes. Its result is not used; the return is the moment to
    // count the sales just made.
    co_await routes::openForResult(route::posCaisse, args);
    if (self)
        self->rechargerResume();
}
