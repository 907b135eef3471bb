/*
 * Builds a bottom sheet around one DocumentExport and passes its result on. The constructor lays
 * out the title and file name, then builds a busy, a failed and a ready page and hands them to
 * startExportIn with the export as its last step. The tiles of the ready page call _share, _print
 * or _whatsApp, which close the sheet before they act and report a failure in a snack bar.
 * showExportSheet is the way in for reservation documents; open() gives the sheet to the
 * navigator, or deletes it when there is none.
 */
#include "features/reservations/screens/resa_export_sheet.h"

#include "features/reservations/reservation_export.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "features/reservations/screens/icons.h"
#include "ui/kit/grab_bar.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A fixed colour, not a palette member: it fills the second slot of ActionTile::Accent, with the
// first left null.
const QColor kWhatsAppGreen(0x25, 0xD3, 0x66);

// Changes the label in place and returns the same pointer, so that it can wrap a label being
// created. It starts from the label's own font and replaces just the size and the weight. The
// weight uses Qt's scale: 400 is Normal, 800 is ExtraBold.
QLabel* sized(QLabel* label, int pixelSize, int weight) {
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    return label;
}

} // namespace

// Delegates with default Texts: the WhatsApp tile is offered and there is no note.
_ResaExportSheet::_ResaExportSheet(DocumentExport::Generator generator, const QString& title,
                                   const QString& fileName, const QJsonObject& resa, QWidget* parent)
    : _ResaExportSheet(std::move(generator), title, fileName, resa, Texts{}, parent) {}

// The generator is moved into the export and must not be used below. The export is a child of the
// sheet and dies with it. m_error gets no parent here; it gains one when the failed page's layout
// takes it.
_ResaExportSheet::_ResaExportSheet(DocumentExport::Generator generator, const QString& title,
                                   const QString& fileName, const QJsonObject& resa, const Texts& texts,
                                   QWidget* parent)
    : QFrame(parent), m_export(new DocumentExport(std::move(generator), fileName, this)), m_titleText(title),
      m_resa(resa), m_texts(texts), m_states(new QStackedWidget(this)), m_error(plainLabel()) {
    setObjectName(u"exportSheet"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 24);
    layout->setSpacing(0);

    layout->addWidget(sheetGrabBar(36, this), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    QLabel* titleLabel = sized(textLabel(QString(), TextStyle::TitleMedium, this), 16, 800);
    showInLines(titleLabel, title, 2);
    titleLabel->setObjectName(u"titre"_s);
    layout->addWidget(titleLabel);
    layout->addSpacing(4);
    // The name the file is offered under, on one line.
    QLabel* name = sized(textLabel(QString(), TextStyle::BodyMuted, this), 11, 400);
    // Read back from the export rather than from the argument, so the line shows the name the
    // export holds.
    showInLines(name, m_export->fileName(), 1);
    name->setObjectName(u"fichier"_s);
    layout->addWidget(name);
    layout->addSpacing(20);

    // Busy: the ring over its line.
    auto* busy = new QWidget;
    busy->setObjectName(u"generation"_s);
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->setContentsMargins(0, 12, 0, 12);
    busyLayout->addWidget(new ProgressRing(32, 3, QColor(), busy), 0, Qt::AlignHCenter);
    busyLayout->addWidget(
        sized(textLabel(u"Génération du PDF en cours…"_s, TextStyle::BodyMuted, busy), 13, 400), 0,
        Qt::AlignHCenter);

    // Failed: the error icon over the failure; nothing to retry but a new opening.
    auto* failed = new QWidget;
    failed->setObjectName(u"echec"_s);
    auto* failedLayout = new QVBoxLayout(failed);
    failedLayout->setContentsMargins(0, 8, 0, 8);
    failedLayout->addWidget(new IconLabel(icons::errorOutline, 40, &AppColorsData::error, failed), 0,
                            Qt::AlignHCenter);
    m_error->setObjectName(u"erreur"_s);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    sized(m_error, 13, 400);
    // Given as a function of the palette, so the error colour is not fixed at construction.
    followPalette(m_error,
                  [](const AppColorsData& c) { return u"QLabel { color: %1; }"_s.arg(cssColor(c.error)); });
    failedLayout->addWidget(m_error);

    // Ready: the three ways out.
    const auto [actions, actionsLayout, look] = exportActionsPage();
    // One row per tile. The member pointer serves twice: as the slot to connect, and to recognise
    // the WhatsApp row in the loop below.
    struct TileSpec {
        QString name;
        char32_t icon;
        QString label;
        QString subtitle;
        ActionTile::Accent accent;
        void (_ResaExportSheet::*action)();
    };
    // The order here is the order on screen. An accent names either a palette member or a fixed
    // colour, and leaves the other empty.
    const TileSpec tiles[] = {
        {u"partager"_s,
         icons::share,
         u"Partager"_s,
         texts.shareSubtitle,
         {&AppColorsData::info, {}},
         &_ResaExportSheet::_share},
        {u"imprimer"_s,
         icons::print,
         texts.printLabel,
         texts.printSubtitle,
         {&AppColorsData::gold, {}},
         &_ResaExportSheet::_print},
        {u"whatsapp"_s,
         icons::chat,
         u"WhatsApp"_s,
         u"Envoyer les informations clés du document"_s,
         {nullptr, kWhatsAppGreen},
         &_ResaExportSheet::_whatsApp},
    };
    for (const TileSpec& spec : tiles) {
        // When not offered, the tile is not created at all, rather than hidden: a lookup by its
        // object name finds nothing.
        if (spec.action == &_ResaExportSheet::_whatsApp && !texts.whatsApp)
            continue;
        auto* tile = new ActionTile(spec.icon, spec.label, spec.subtitle, spec.accent, icons::chevronRight,
                                    look, actions);
        tile->setObjectName(spec.name);
        connect(tile, &ActionTile::activated, this, spec.action);
        actionsLayout->addWidget(tile);
    }
    // Without a note, neither the gap nor the icon is added. With one, the icon is aligned to the
    // top so that it stays beside the first line when the text wraps.
    if (!texts.note.isEmpty()) {
        auto* noteRow = new QHBoxLayout;
        noteRow->setSpacing(6);
        noteRow->addWidget(new IconLabel(icons::infoOutline, 14, &AppColorsData::textMuted, actions), 0,
                           Qt::AlignTop);
        QLabel* note = sized(textLabel(texts.note, TextStyle::BodyMuted, actions), 11, 400);
        note->setObjectName(u"note"_s);
        note->setWordWrap(true);
        noteRow->addWidget(note, 1);
        actionsLayout->addSpacing(6);
        actionsLayout->addLayout(noteRow);
    }

    layout->addWidget(m_states);
    // Comes last because it needs the stack, the three pages and the error label already built;
    // the constructor itself puts no page in m_states.
    startExportIn(m_export, m_states, busy, failed, m_error, actions, this);
}

// Does nothing without a navigator, as there is then no route to close.
void _ResaExportSheet::closeSheet() {
    if (Navigator* nav = Navigator::instance())
        nav->close(this);
}

void _ResaExportSheet::_share() {
    // The sheet is deleted once the event loop runs again: the save below ends before.
    closeSheet();
    // An empty optional means there is no failure to tell. The message goes to a snack bar because
    // the sheet that could have shown it is already closed.
    if (const std::optional<QString> failure = m_export->share())
        showSnackBar(u"Erreur partage : "_s + *failure, SnackKind::Error);
}

void _ResaExportSheet::_print() {
    closeSheet();
    // The job name comes from Texts: "Document" unless the caller set another.
    if (const std::optional<QString> failure = m_export->print(m_texts.printJob))
        showSnackBar(u"Erreur impression : "_s + *failure, SnackKind::Error);
}

// Does not touch the exported document: it sends facts taken from m_resa, under the sheet's title.
// A false return gives one fixed message, with no detail of the cause.
void _ResaExportSheet::_whatsApp() {
    closeSheet();
    if (!reservation_export::sendWhatsApp(m_resa, m_titleText))
        showSnackBar(reservation_export::kWhatsAppUnavailable, SnackKind::Error);
}

// Takes over the sheet: without a navigator it is deleted here, so the caller must not use its
// pointer after this call.
void _ResaExportSheet::open(_ResaExportSheet* sheet) {
    Navigator* nav = Navigator::instance();
    if (!nav) {
        delete sheet;
        return;
    }
    // The navigator and the sheet are parameters, not captures: parameters are copied into the
    // coroutine's frame, while captures would die with the lambda at the end of this statement,
    // before the awaited sheet is done. The task is dropped on purpose, which lets open() return
    // while the sheet is still up.
    [](Navigator* n, QWidget* shown) -> QCoro::Task<> { co_await n->showBottomSheet(shown); }(nav, sheet);
}

void ReservationPdfGenerator::showExportSheet(QWidget* context, DocumentExport::Generator generator,
                                              const QString& title, const QString& fileName,
                                              const QJsonObject& resa) {
    Q_UNUSED(context); // the one navigator shows it above the current page
    // Checked before the sheet is built, although open() checks too: the constructor already hands
    // the generator to an export, which would be wasted on a sheet deleted at once.
    if (!Navigator::instance())
        return;
    _ResaExportSheet::open(new _ResaExportSheet(std::move(generator), title, fileName, resa));
}
