/*
 * Shows a space's tables as cards with their QR codes and lets the user create, delete, share and
 * print them. The list comes from menuTablesProvider, bound for m_espaceId, and show turns each of
 * its states into what the page displays. Creating and deleting go to the server and then
 * invalidate that provider, so the cards change through a new read and are not edited in place.
 * Coroutines that wait hold a QPointer to the screen, which may be gone when they resume.
 */
#include "features/commande_table/tables/menu_tables_screen.h"

#include "core/format/bidi_text.h"
#include "core/models/org_branding.h"
#include "core/providers/read_again.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/tables/menu_qr_poster.h"
#include "features/commande_table/tables/qr_square.h"
#include "features/commande_table/tables/table_confirm_dialog.h"
#include "features/commande_table/tables/table_icons.h"
#include "features/commande_table/tables/table_record.h"
#include "features/commande_table/tables/tables_qr_pdf.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/print_service.h"
#include "platform/share_service.h"
#include "platform/url_launcher.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/screen_frame.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/floating_button.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Bounds the number typed in the dialog, and so keeps its later conversion to int in range; it
// does not limit the tables listed.
constexpr qint64 kTablesMaximum = 999;
} // namespace

namespace {

// One table: its number with the share and delete icons, its link's QR code
// on a white square, and its state.
class _TableCard : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont&) const override { return {220, 268}; }

    // Draws the number and icons, then the code, then the state. The names "supprimer" and
    // "partager" given to the icons are those activated looks for: rename them in both places.
    void paint(RowCanvas& canvas, const QJsonObject& table) const override {
        const AppColorsData& c = canvas.colors();
        QPainter& p = canvas.painter();
        const QRect card = canvas.rect();
        canvas.panel(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, c.card, c.border);
        const QRect inner = card.adjusted(12, 10, -12, -10);
        const QFont base = canvas.view().font();
        const QFont bold = RowCanvas::font(base, 15, QFont::Bold);
        const QFont small = RowCanvas::font(base, 12, QFont::DemiBold);

        // QRect::right() is the last column inside, hence 31 for a width of 32. On a card starting
        // at 0, the delete icon covers 176 to 207 and the share icon 142 to 173, which leaves 126
        // for the title.
        const QRect remove(inner.right() - 31, inner.top(), 32, 32);
        const QRect share(remove.left() - 34, inner.top(), 32, 32);
        canvas.icon("supprimer", remove, table_icons::deleteOutline, 20, c.textMuted);
        canvas.icon("partager", share, table_icons::share, 20, c.gold);
        canvas.text("titre", QRect(inner.left(), inner.top(), share.left() - 4 - inner.left(), 32),
                    table_record::label(table_record::numero(table)), bold, c.textPrimary);

        const int statusHeight = 22;
        // What remains between the top row and the state: 248 high inside the card, less 40, 22
        // and 8, gives 178. With a width of 196, the white square is then 178 wide.
        const QRect middle(inner.left(), inner.top() + 40, inner.width(),
                           inner.height() - 40 - statusHeight - 8);
        const QString url = table_record::menuUrl(table);
        if (!url.isEmpty()) {
            const int side = std::min(middle.width(), middle.height());
            const QRect square(middle.center().x() - side / 2, middle.top() + (middle.height() - side) / 2,
                               side, side);
            canvas.panel(square, 12, Qt::white);
            // Encoding is done once per link, not at each repaint. A null image is stored as well,
            // so a link that yields no code is not tried again each time.
            auto it = m_codes.constFind(url);
            if (it == m_codes.constEnd())
                it = m_codes.insert(url, QrSquare::codeImage(url));
            if (!it->isNull()) {
                // Whole pixels per module keep the code sharp for a camera.
                const int room = side - 20;
                // The division drops the remainder: with a room of 158, an image 33 wide is scaled
                // by 4 and drawn 132 wide. The lower bound of 1 keeps an image wider than the room
                // from vanishing.
                const int module = std::max(1, room / it->width());
                const int drawn = module * it->width();
                p.save();
                // Smoothing would blur the edges between dark and light modules when the small
                // image is enlarged.
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                p.drawImage(QRect(square.center().x() - drawn / 2 + 1, square.center().y() - drawn / 2 + 1,
                                  drawn, drawn),
                            *it);
                p.restore();
            }
        }

        const table_record::Status status = table_record::status(table);
        // The status holds a pointer to a member of the palette, not a colour, so the same status
        // follows the current theme.
        const QColor colour = c.*status.colour;
        const int count = table_record::commandesActives(table);
        const QString extra = count > 0 ? u" · "_s + QString::number(count) + u" cmd"_s : QString();
        const int labelWidth = RowCanvas::textWidth(small, status.label);
        const int extraWidth = extra.isEmpty() ? 0 : RowCanvas::textWidth(small, extra);
        // Dot, gap, label and count are centred as one group, held to the card's inner width. With
        // a label of 50 and a count of 40, the group is 103 wide; the label starts 13 after its
        // left edge, past the dot (7) and the gap (6).
        const int total = std::min(inner.width(), 7 + 6 + labelWidth + extraWidth);
        const int left = inner.center().x() - total / 2;
        const int y = inner.bottom() - statusHeight;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(left, y + (statusHeight - 7) / 2.0, 7, 7));
        p.restore();
        // The rectangle returned for the label gives the place where the count begins.
        const QRect label =
            canvas.text("statut", QRect(left + 13, y, inner.right() - left - 13, statusHeight), status.label,
                        small, colour);
        if (!extra.isEmpty())
            canvas.text("commandes", QRect(label.right() + 1, y, inner.right() - label.right(), statusHeight),
                        extra, small, c.textMuted);
    }

private:
    // Mutable because paint is const. The key is the link, so a table given another link gets
    // another image.
    mutable QHash<QString, QImage> m_codes;
};

// To be called from a catch block only: it reads the exception being handled, and outside one
// there is none.
void tablesFailure(QWidget* screen, const QString& word) {
    showSnackBar(commande::failureLine(word, std::current_exception()), failureKind(std::current_exception()),
                 kSnackDuration, screen);
}

} // namespace

MenuTablesScreen::MenuTablesScreen(QString espaceId, QString nom, QWidget* parent)
    : QWidget(parent), m_espaceId(std::move(espaceId)), m_nom(std::move(nom)),
      m_grid(new RecordList<QJsonObject>(std::make_unique<_TableCard>())) {
    setObjectName(u"MenuTablesScreen"_s);
    const ScreenFrame frame(this, u"Tables & QR"_s);
    AppBar* bar = frame.bar();
    m_print = iconToolButton(table_icons::print, u"Imprimer les QR"_s, u"imprimerQr"_s, bar);
    m_print->setProperty("accentIcon", true);
    connect(m_print, &QToolButton::clicked, this, [this] {
        // Prints the list last received; until there is one, the click does nothing.
        if (m_tables.value().hasValue())
            _print(m_tables.value().value());
    });
    bar->addAction(m_print);
    QVBoxLayout* layout = frame.column();

    m_grid->setObjectName(u"tables"_s);
    m_grid->setGrid(true);
    m_grid->setRowGap(12);
    // Two columns, with room under the last row for the floating button.
    m_grid->setPadding(QMargins(16, 16, 16, 88));
    // Comes to 596: enough for two cards and their gap (452), too little for three (684), so that
    // a wide window does not add a column.
    m_grid->setMaxRowWidth(2 * 220 + 12 + 32 + 12 + 100);
    m_grid->model().setText(
        [](const QJsonObject& t) -> QString { return u"Table "_s + table_record::numero(t); });
    connect(m_grid, &ListView::rowActivated, this, &MenuTablesScreen::activated);
    m_states = new AsyncStateView(m_grid, this);
    QLabel* empty = textLabel(
        u"Aucune table.\nAppuyez sur « Générer » pour créer vos tables\net imprimer leurs QR codes."_s,
        TextStyle::BodyMuted);
    empty->setObjectName(u"aucuneTable"_s);
    empty->setAlignment(Qt::AlignCenter);
    m_states->setEmptyWidget(empty);
    connect(m_states, &AsyncStateView::retry, this, &MenuTablesScreen::reload);
    layout->addWidget(m_states, 1);
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, &MenuTablesScreen::reload);

    auto* generate = new FloatingButton(table_icons::add, u"Générer"_s, u"generer"_s, this);
    connect(generate, &QPushButton::clicked, this, [this] { _genererDialog(); });

    // logoUrl reads this value when a sheet opens; binding it here has the branding requested
    // before then.
    m_branding.bind(this, orgBrandingProvider, [this] { m_grid->viewport()->update(); });
    // Bound once m_print, m_grid and m_states exist, since show uses all three.
    m_tables.bind(
        this, menuTablesProvider, [this] { return m_espaceId; },
        [this](const AsyncValue<QList<QJsonObject>>& value) { show(value); });
}

ListView* MenuTablesScreen::grid() const {
    return m_grid;
}

// None while the branding is loading or in error, even if an earlier value is still held, and none
// for an empty address: the poster is then built without a logo.
std::optional<QString> MenuTablesScreen::logoUrl() const {
    const AsyncValue<QJsonObject>& branding = m_branding.value();
    if (!branding.hasValue() || branding.hasError())
        return std::nullopt;
    const QString url = org_branding::logoUrl(branding.value());
    return url.isEmpty() ? std::nullopt : std::optional(url);
}

// Serves both the retry button and the refresh key. Nothing is fetched here: the provider is
// marked stale, and its new value comes back through show.
void MenuTablesScreen::reload() {
    providers().invalidate(menuTablesProvider(m_espaceId));
}

void MenuTablesScreen::show(const AsyncValue<QList<QJsonObject>>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        m_print->hide();
        m_states->showLoading();
        return;
    case AsyncDisplay::Error:
        m_print->hide();
        m_states->showError(u"Erreur de chargement.\n"_s + commande::failureText(value.error()));
        return;
    case AsyncDisplay::Data:
        break;
    }
    // Set before the test for an empty list, so that an empty answer also removes the cards of the
    // previous one.
    m_grid->model().setRecords(value.value());
    m_print->setVisible(!value.value().isEmpty());
    if (value.value().isEmpty())
        m_states->showEmpty();
    else
        m_states->showContent();
}

void MenuTablesScreen::activated(int row) {
    // A click elsewhere on the card matches neither name and does nothing.
    const QString part = m_grid->clickedPart(row, {u"partager"_s, u"supprimer"_s});
    if (part == "supprimer"_L1)
        _confirmDelete(m_grid->record(row));
    else if (part == "partager"_L1)
        openSheet(row);
}

void MenuTablesScreen::openSheet(int row) {
    // The sheet receives its own record and the logo's address as they are now; a later reload of
    // the list does not change an open sheet.
    auto* sheet = new _TableQrSheet(m_grid->record(row), m_nom, logoUrl());
    sheet->openAsSheet();
}

// Asks for a count, then creates the tables. The dialog closes with the count as its result when
// confirmed and with no value when cancelled, which is how the code after the wait tells the two
// apart.
QCoro::Task<> MenuTablesScreen::_genererDialog() {
    QPointer<MenuTablesScreen> self(this);
    auto* dialog = new SheetScaffold(u"Générer des tables"_s);
    dialog->setObjectName(u"genererTables"_s);
    dialog->column()->addWidget(
        textLabel(u"Combien de tables voulez-vous créer ?\nLes numéros déjà existants sont conservés."_s,
                  TextStyle::BodyMedium));
    auto* field = new QLineEdit(u"10"_s);
    field->setObjectName(u"nombreTables"_s);
    acceptWhole(field, {.minimum = 1, .maximum = kTablesMaximum});
    auto* captioned = new CaptionedField(u"Nombre de tables"_s, field, checks::required(field, u"Requis"_s));
    dialog->column()->addWidget(captioned);
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    QPushButton* ok = dialog->addAction(u"Générer"_s, QString());
    ok->setObjectName(u"confirmer"_s);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    // A count refused (blank, 0, over the bound) stays under the field: the dialog waits.
    connect(ok, &QPushButton::clicked, dialog, [dialog, field, captioned] {
        // The count is read only once validate has accepted the field, as value() throws when
        // there is no number.
        if (captioned->validate())
            dialog->close(QVariant(amountIn(field).value.value()));
    });
    // The dialog hands the focus it gets on opening to the field.
    dialog->setFocusProxy(field);
    // With the proposed 10 selected, the first digit typed replaces it.
    field->selectAll();
    const QVariant result = co_await dialog->openAsDialog();
    if (!self || !result.isValid())
        co_return;
    const int count = int(result.toLongLong());
    // Copied because it is still needed after the request, when the screen may no longer exist.
    const QString espaceId = m_espaceId;
    MenuApi api = providers().read(menuApiProvider);
    try {
        co_await api.createTables(count, espaceId);
        // Done without testing self: the provider does not belong to this screen, and its list is
        // out of date even if the screen was closed.
        providers().invalidate(menuTablesProvider(espaceId));
    } catch (...) {
        // A write can reach the server although its answer is lost, so a failure too can call for
        // a new read. Only the message depends on the screen.
        readAgainAfterWrite(std::current_exception(), menuTablesProvider(espaceId));
        if (self)
            tablesFailure(self, u"Échec de la génération"_s);
    }
}

// The record is taken by value, so a reload while the question is open cannot change which table
// is deleted. The number of orders in the warning is the one known at the click.
QCoro::Task<> MenuTablesScreen::_confirmDelete(QJsonObject table) {
    QPointer<MenuTablesScreen> self(this);
    const int count = table_record::commandesActives(table);
    const QString warning = count < 1 ? u"Le QR de cette table ne fonctionnera plus."_s
                                      : u"⚠️ Cette table a "_s + QString::number(count) +
                                            u" commande(s) en cours. La supprimer les effacera aussi."_s;
    auto* confirm = new QPushButton(u"Supprimer"_s);
    confirm->setProperty("variant", u"danger"_s);
    QCoro::Task<bool> asking = askTableConfirmation(
        u"supprimerTable"_s, u"Supprimer la table "_s + isolated(table_record::numero(table)) + u" ?"_s,
        warning, confirm);
    const bool answer = co_await std::move(asking);
    if (!self || !answer)
        co_return;
    const QString espaceId = m_espaceId;
    MenuApi api = providers().read(menuApiProvider);
    try {
        // Read inside the try, so that anything thrown here would be reported as a failed
        // deletion.
        const QString id = commande::id(table);
        co_await api.deleteTable(id);
        providers().invalidate(menuTablesProvider(espaceId));
    } catch (...) {
        readAgainAfterWrite(std::current_exception(), menuTablesProvider(espaceId));
        if (self)
            tablesFailure(self, u"Échec de la suppression"_s);
    }
}

// The same document as the one _print sends to the printer, given as PDF bytes.
QCoro::Task<QByteArray> MenuTablesScreen::_generatePdf(QList<QJsonObject> tables) const {
    co_return tables_qr_pdf::build(tables, m_nom).toPdf();
}

QCoro::Task<> MenuTablesScreen::_print(QList<QJsonObject> tables) {
    QPointer<MenuTablesScreen> self(this);
    try {
        // Built (fonts and codes) before the dialog opens.
        const Document sheet = tables_qr_pdf::build(tables, m_nom);
        platform::printer().print(sheet.title(), sheet.proposedLayout(), sheet.drawer());
    } catch (...) {
        if (self)
            tablesFailure(self, u"Erreur PDF : "_s);
    }
    // Nothing is awaited above, so this statement is what makes the function a coroutine and gives
    // it its Task to return.
    co_return;
}

// The base is initialised first and reads all its texts from table; only then does m_table take
// the record by move. The number is isolated in the title and the shared text, but passed as it is
// to the file name.
_TableQrSheet::_TableQrSheet(QJsonObject table, QString nom, std::optional<QString> logoUrl, QWidget* parent)
    : MenuLinkSheet({.title = u"Menu — Table "_s + isolated(table_record::numero(table)),
                     .hint = u"Le client scanne ce QR (ou ouvre le lien) pour voir le menu et commander."_s,
                     .url = table_record::menuUrl(table),
                     .shareText = u"Voici notre menu (Table "_s + isolated(table_record::numero(table)) +
                                  u"). Commandez en ligne : "_s + table_record::menuUrl(table),
                     .fileName = menu_qr_poster::tableFileName(table_record::numero(table))},
                    parent),
      m_table(std::move(table)), m_nom(std::move(nom)), m_logoUrl(std::move(logoUrl)) {
    setObjectName(u"tableQrSheet"_s);
}

QString _TableQrSheet::_url() const {
    return table_record::menuUrl(m_table);
}

QString _TableQrSheet::_numero() const {
    return table_record::numero(m_table);
}

QCoro::Task<QByteArray> _TableQrSheet::_qrPdf() const {
    // The poster's coroutine takes its arguments by value and no member is read after the wait, so
    // the sheet may be closed while the logo is being fetched.
    QCoro::Task<QByteArray> building = menu_qr_poster::buildMenuQrPoster(
        m_nom, m_logoUrl, _url(), {.tableLabel = table_record::label(_numero())});
    co_return co_await std::move(building);
}

// The hook called by MenuLinkSheet::_download, which also deals with whatever this throws.
QCoro::Task<QByteArray> _TableQrSheet::poster() const {
    return _qrPdf();
}
