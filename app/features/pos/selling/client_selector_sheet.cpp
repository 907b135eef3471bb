/*
 * Lets the seller settle the customer of a sale in one of three ways, each closing the sheet with
 * its own kind of value. Typing a name or phone, or picking a remembered customer, closes with a
 * map of "nom" and "tel"; "Retirer" closes with the kRemove string. choose awaits that value and
 * tells the cases apart by its type, anything else counting as no choice. The remembered customers
 * are loaded once the event loop runs, and redraw is the one place that derives the button, the
 * filter and the visible page from the current state.
 */
#include "features/pos/selling/client_selector_sheet.h"
#include "features/pos/pos_icons.h"

#include "features/pos/pos_storage.h"
#include "features/pos/selling/selling_style.h"
#include "ui/kit/plain_text.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/progress_ring.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kPersonOff = 0xe510;
constexpr char32_t kPhone = 0xe0cd;

// Paints a remembered customer as a round initial beside one or two lines of text. A customer
// without a name is titled by the phone number instead, and the initial becomes "?".
class ClientPainter : public RowPainter<PosClient> {
public:
    QSize size(const QFont& font) const override {
        const int title = QFontMetrics(RowCanvas::font(font, TextStyle::TitleMedium)).height();
        const int sub = QFontMetrics(RowCanvas::font(font, TextStyle::BodySmall)).height();
        // The text block or the 40-pixel avatar, whichever is taller, plus 16 of padding. With a
        // title of 20 and a subtitle of 16 the text takes 38, so the avatar decides and the row is
        // 56 high.
        return {200, std::max(40, title + sub + 2) + 16};
    }

    void paint(RowCanvas& canvas, const PosClient& client) const override {
        const AppColorsData& c = canvas.colors();
        const QRect row = canvas.rect();
        if (canvas.state().hovered || canvas.state().focused)
            canvas.panel(row, 10, lerpColor(c.card, c.textPrimary, 0.05));
        const QRect avatar(row.left() + 8, row.top() + (row.height() - 40) / 2, 40, 40);
        QPainter& p = canvas.painter();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor tint = c.gold;
        tint.setAlphaF(0.15f);
        p.setBrush(tint);
        p.drawEllipse(avatar);
        p.restore();
        const QString initiale = client.nom.isEmpty() ? u"?"_s : client.nom.left(1).toUpper();
        canvas.text("initiale", avatar, initiale, RowCanvas::font(canvas.view().font(), 16, QFont::Bold),
                    c.gold, Qt::AlignCenter);
        const QFont titleFont = canvas.font(TextStyle::TitleMedium);
        const QFont subFont = canvas.font(TextStyle::BodySmall);
        const int th = QFontMetrics(titleFont).height();
        const int sh = QFontMetrics(subFont).height();
        // The phone gets a second line only when there is a name above it; otherwise it already
        // serves as the title.
        const bool sub = !client.tel.isEmpty() && !client.nom.isEmpty();
        const int left = avatar.right() + 12;
        // Centres what is really drawn: both lines and their 2-pixel gap, or the title alone.
        const int top = row.top() + (row.height() - (sub ? th + 2 + sh : th)) / 2;
        const QRect title(left, top, row.right() - left - 8, th);
        canvas.text("titre", title, client.nom.isEmpty() ? client.tel : client.nom, titleFont, c.textPrimary);
        // QRect::bottom() is the last pixel inside the box, so adding 3 leaves the 2 free pixels
        // counted in the height above.
        if (!client.tel.isEmpty())
            canvas.text("sousTitre", QRect(left, title.bottom() + 3, title.width(), sh),
                        sub ? client.tel : QString(), subFont, c.textMuted);
    }
};

QLineEdit* field(const QString& objectName, const QString& hint, char32_t icon, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->addAction(materialQIcon(icon, AppColors::textMuted(), 18), QLineEdit::LeadingPosition);
    return edit;
}

} // namespace

_ClientSelectorSheet::_ClientSelectorSheet(std::optional<QString> clientNom, QWidget* parent)
    : SheetScaffold(QString(), parent) {
    setObjectName(u"_ClientSelectorSheet"_s);
    pos_selling::useSellingStyle(this);
    setDraggable(0.72, 0.50, 0.94);
    // The title, with "Retirer" on its right while the order has a customer.
    auto* head = new QHBoxLayout;
    QLabel* heading = textLabel(u"Client de la vente"_s, TextStyle::TitleLarge, this);
    heading->setObjectName(u"titreClient"_s);
    head->addWidget(heading, 1);
    if (clientNom) {
        auto* retirer = new QPushButton(u"Retirer"_s, this);
        retirer->setObjectName(u"retirerClient"_s);
        retirer->setProperty("variant", u"text"_s);
        retirer->setProperty("sellingTone", u"error"_s);
        retirer->setIcon(materialQIcon(kPersonOff, AppColors::error(), 18));
        // A plain string, where the other ways out give a map: choose relies on that difference in
        // type, so a customer who happens to be called "REMOVE" is still read as a customer.
        connect(retirer, &QPushButton::clicked, this, [this] { close(QString::fromLatin1(kRemove)); });
        head->addWidget(retirer);
    }
    column()->addLayout(head);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    m_nom = field(u"nomClient"_s, u"Nom du client"_s, pos_icons::person, this);
    m_tel = field(u"telClient"_s, u"Téléphone"_s, kPhone, this);
    m_tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    fields->addWidget(m_nom, 1);
    fields->addWidget(m_tel, 1);
    column()->addLayout(fields);

    m_use = new QPushButton(u"Utiliser ce client"_s, this);
    m_use->setObjectName(u"utiliserClient"_s);
    m_use->setFixedHeight(46);
    m_use->setIcon(materialQIcon(pos_icons::check, Qt::white, 18));
    // redraw keeps this button disabled while both fields are blank, so at least one of the two
    // values is filled here. Both are trimmed the same way as in that test.
    connect(m_use, &QPushButton::clicked, this, [this] {
        close(QVariantMap{{u"nom"_s, m_nom->text().trimmed()}, {u"tel"_s, m_tel->text().trimmed()}});
    });
    column()->addWidget(m_use);

    m_search = field(u"rechercheClient"_s, u"Rechercher un client déjà servi…"_s, pos_icons::search, this);
    column()->addWidget(m_search);

    m_body = new QStackedWidget(this);
    m_spinner = new QWidget(m_body);
    auto* spin = new QVBoxLayout(m_spinner);
    spin->addWidget(new ProgressRing(32, 3, QColor(), m_spinner), 0, Qt::AlignCenter);
    m_body->addWidget(m_spinner);
    m_empty = plainLabel({}, m_body);
    m_empty->setObjectName(u"clientsVide"_s);
    m_empty->setProperty("textStyle", u"bodyMuted"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty);
    m_list = new RecordList<PosClient>(std::make_unique<ClientPainter>(), m_body);
    m_list->setObjectName(u"clientsListe"_s);
    m_list->setRowGap(2);
    // The row counts the filtered lines, so the customer is read back through the list; indexing
    // m_clients with it would pick the wrong one during a search.
    connect(m_list, &ListView::rowActivated, this, [this](int row) {
        const PosClient& client = m_list->record(row);
        close(QVariantMap{{u"nom"_s, client.nom}, {u"tel"_s, client.tel}});
    });
    m_body->addWidget(m_list);
    dragAlsoBy(m_list);
    column()->addWidget(m_body, 1);

    // Connected after all the widgets exist, since redraw reads the three fields and also writes
    // to the button, the list and the stacked pages.
    for (QLineEdit* edit : {m_nom, m_tel, m_search})
        connect(edit, &QLineEdit::textChanged, this, &_ClientSelectorSheet::redraw);
    redraw();
    // The remembered customers arrive after the sheet is up.
    QTimer::singleShot(0, this, &_ClientSelectorSheet::loadClients);
}

void _ClientSelectorSheet::loadClients() {
    try {
        m_clients = pos_models::loadClients();
    } catch (const std::exception&) {
        // A damaged list reads as none remembered; a new customer can still be typed.
        m_clients.clear();
    }
    // Cleared after a failed load too; while it is set, redraw shows the spinner whatever the list
    // holds.
    m_loading = false;
    m_list->model().setRecords(m_clients);
    redraw();
}

// Reads the rows back from the list, so the result follows the filter last set by redraw.
QList<PosClient> _ClientSelectorSheet::shown() const {
    QList<PosClient> out;
    for (int i = 0; i < m_list->count(); ++i)
        out.append(m_list->record(i));
    return out;
}

void _ClientSelectorSheet::redraw() {
    m_use->setEnabled(!m_nom->text().trimmed().isEmpty() || !m_tel->text().trimmed().isEmpty());
    // Depends on the remembered customers and not on the rows left by the filter: a search without
    // a match must keep its field, or the query could not be corrected.
    m_search->setVisible(!m_clients.isEmpty());
    // Names are compared in lower case, so "MAR" finds "Marie". The phone is compared as stored,
    // spaces included: "0712" does not find "07 12".
    const QString query = m_search->text().trimmed().toLower();
    if (query.isEmpty())
        m_list->model().setFilter({});
    else
        m_list->model().setFilter([query](const PosClient& client) {
            return client.nom.toLower().contains(query) || client.tel.contains(query);
        });
    // Loading is tested first because the list is empty then as well, and would otherwise announce
    // that no customer is remembered. The count is read after the filter is set, so it covers the
    // matching rows only.
    if (m_loading) {
        m_body->setCurrentWidget(m_spinner);
    } else if (m_list->count() == 0) {
        // Tells an empty memory apart from a search that matched nothing.
        m_empty->setText(m_clients.isEmpty() ? u"Aucun client enregistré pour l'instant"_s
                                             : u"Aucun résultat"_s);
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_list);
    }
}

QCoro::Task<ClientChoice> _ClientSelectorSheet::choose(std::optional<QString> clientNom) {
    auto* sheet = new _ClientSelectorSheet(std::move(clientNom));
    const QVariant result = co_await sheet->openAsSheet();
    // Starts as None, which is what the caller gets when the sheet is dismissed without a choice.
    ClientChoice choice;
    if (result.typeId() == QMetaType::QString && result.toString() == QLatin1String(kRemove)) {
        choice.kind = ClientChoice::Kind::Remove;
    } else if (result.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = result.toMap();
        choice.kind = ClientChoice::Kind::Client;
        choice.client = {map.value(u"nom"_s).toString(), map.value(u"tel"_s).toString()};
    }
    co_return choice;
}
