/*
 * Builds the receipt or discharge form and turns what was typed into a document ready for export.
 * The constructor lays out the sections for one type; the payment chips or the template chips and
 * text of the other type are not created. Both generate buttons lead to _generer(), which copies
 * the fields into a DocumentData and a Registration and hands them to the Submitter. The run then
 * calls generate(), which adds the signatures and the number, waits for the backend and opens the
 * export sheet. The pickers are coroutines too, so the screen may be gone when they resume.
 */
#include "features/documents/screens/document_form_screen.h"

#include "core/clock.h"
#include "core/format/money_formatter.h"
#include "features/documents/documents_api.h"
#include "features/documents/tavik_document_pdf.h"
#include "features/reservations/screens/date_time_picker.h"
#include "platform/image_picker.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/photo_frame.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/signature_pad.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Private-use code points with no meaning outside the icon font, so they are drawn through the
// icon helpers or under materialIconFont().
constexpr char32_t kPerson = 0xe7fd;
constexpr char32_t kPhone = 0xe0cd;
constexpr char32_t kBadge = 0xea67;
constexpr char32_t kPayments = 0xef63;
constexpr char32_t kPlace = 0xe55f;
constexpr char32_t kPdf = 0xe415;
constexpr char32_t kAddPhoto = 0xe439;
constexpr char32_t kEdit = 0xe3c9;
constexpr char32_t kRefresh = 0xe5d5;
constexpr char32_t kCamera = 0xe412;
constexpr char32_t kLibrary = 0xe413;

const QString kRequis = u"Champ requis"_s;

// The chips show these words in this order, and the chosen one is printed on the receipt as it
// stands; it is not part of the registration.
const QStringList& modesPaiement() {
    static const QStringList modes{u"Espèces"_s,   u"Orange Money"_s,   u"Wave"_s,
                                   u"MTN Money"_s, u"Carte bancaire"_s, u"Virement"_s};
    return modes;
}

QString dayText(const QDateTime& when) {
    return QLocale(QLocale::French, QLocale::France).toString(when.date(), u"dd/MM/yyyy"_s);
}

QLineEdit* docField(const QString& objectName, char32_t icon) {
    return iconLineEdit(objectName, icon);
}

// The check keeps the bare pointer and reads the field each time it runs, so the editor must live
// as long as the check. Spaces and line breaks alone count as empty.
CaptionedField::Check requiredText(const QPlainTextEdit* edit) {
    return [edit] { return edit->toPlainText().trimmed().isEmpty() ? kRequis : QString(); };
}

QLabel* hint(const QString& text) {
    QLabel* label = textLabel(text, TextStyle::BodySmall);
    label->setWordWrap(true);
    return label;
}

QPushButton* chipButton(const QString& text, const QString& objectName) {
    auto* chip = new QPushButton(text);
    chip->setObjectName(objectName);
    chip->setCheckable(true);
    setStyleProperty(chip, "toggleChip", u"off"_s);
    return chip;
}

// A click on a checkable button has already flipped it, so the checked state is set again here
// from the form's own choice, together with the bold font and the style.
void showChosen(QPushButton* chip, bool chosen) {
    chip->setChecked(chosen);
    QFont f = chip->font();
    f.setBold(chosen);
    chip->setFont(f);
    setStyleProperty(chip, "toggleChip", chosen ? u"accent"_s : u"off"_s);
}

// A pad with its title and "Effacer".
QWidget* signatureBlock(const QString& title, SignaturePad* pad, const QString& clearName) {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(textLabel(title, TextStyle::TitleMedium), 1);
    auto* clear = new QPushButton(materialQIcon(kRefresh, AppColors::gold(), 16), u"Effacer"_s);
    clear->setObjectName(clearName);
    setStyleProperty(clear, "variant", u"text"_s);
    QObject::connect(clear, &QPushButton::clicked, pad, &SignaturePad::clear);
    top->addWidget(clear);
    column->addLayout(top);
    pad->setFixedHeight(130);
    column->addWidget(pad);
    return block;
}

} // namespace

_PhotoBox::_PhotoBox(const QString& word, const QString& objectName, QWidget* parent)
    : QPushButton(parent), m_word(word) {
    setObjectName(objectName);
    setFixedHeight(100);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(word);
}

// Both forms are kept: the encoded bytes go to the PDF through photo(), while the decoded image is
// only for painting this box.
void _PhotoBox::setPhoto(const QByteArray& bytes) {
    m_bytes = bytes;
    m_image = QImage::fromData(bytes);
    update();
}

void _PhotoBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const AppColorsData c = AppColors::of(this);
    const PhotoFrame frame = paintPhotoFrame(p, this, c.surface);
    const QRectF& box = frame.box;
    if (!m_image.isNull()) {
        // The photo covers the box and is centred, so one side may overhang: a 1400 x 700 photo in
        // a 160 x 100 box becomes 200 x 100 and passes the left and right edges by 20 each.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        drawInFrame(p, frame, m_image,
                    QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                           scaled.width(), scaled.height()));
        // The pencil badge: the photo can be replaced.
        const QRectF badge(box.right() - 30, box.top() + 6, 24, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(c.gold);
        p.drawEllipse(badge);
        p.setFont(materialIconFont(14));
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, materialIcon(kEdit));
    } else {
        p.setFont(materialIconFont(28));
        p.setPen(c.textMuted);
        p.drawText(QRectF(box.left(), box.top() + 18, box.width(), 32), Qt::AlignCenter,
                   materialIcon(kAddPhoto));
        p.setFont(font());
        p.drawText(QRectF(box.left(), box.top() + 56, box.width(), 22), Qt::AlignCenter, m_word);
    }
    // The outline comes last so that it lies over the photo's edge. It needs the empty brush: the
    // gold one set for the badge would otherwise fill the whole box.
    p.setPen(QPen(hasFocus() || underMouse() ? c.gold : c.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 12, 12);
}

// The initialisers run in the order the members are declared, so m_page must stay declared before
// m_generateAction, which is made through it. m_date starts at the time the form is opened, not
// the time the document is generated.
DocumentFormScreen::DocumentFormScreen(DocType type, QWidget* parent)
    : QWidget(parent), m_type(type), m_page(new PageScaffold(this, u"Nouveau — "_s + docTypeLabel(type))),
      m_form(new Form(this)), m_nom(docField(u"nom"_s, kPerson)),
      m_telephone(docField(u"telephone"_s, kPhone)), m_numeroPiece(docField(u"numeroPiece"_s, kBadge)),
      m_montant(docField(u"montant"_s, kPayments)), m_objet(new QPlainTextEdit),
      m_lieu(docField(u"lieu"_s, kPlace)), m_responsable(docField(u"responsable"_s, kBadge)),
      m_dateButton(new QPushButton), m_recto(new _PhotoBox(u"Recto"_s, u"recto"_s)),
      m_verso(new _PhotoBox(u"Verso"_s, u"verso"_s)), m_signatureClient(new SignaturePad),
      m_signatureOrganisation(new SignaturePad),
      m_generate(new BusyButton(u"Générer le PDF"_s, u"generer"_s, materialQIcon(kPdf, Qt::white, 20))),
      m_generateAction(m_page->addBusyAction(u"Générer"_s, u"genererAction"_s)),
      m_submit(new Submitter(this)), m_date(app_clock::now()) {
    const bool recu = type == DocType::recu;
    QVBoxLayout* column = m_page->column();
    m_generateAction->setLabel(u"Générer"_s, materialQIcon(kPdf, AppColors::gold(), 18));

    m_page->addSection(recu ? u"Payeur"_s : u"Bénéficiaire"_s);
    column->addWidget(m_form->field(u"Nom complet *"_s, m_nom, checks::required(m_nom, kRequis)));
    m_telephone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m_form->field(u"Téléphone"_s, m_telephone));
    column->addWidget(m_form->field(u"N° pièce d'identité"_s, m_numeroPiece));
    column->addWidget(hint(u"Photo de la pièce (recto / verso) — optionnel"_s));
    m_page->addRow(m_recto, m_verso);
    connect(m_recto, &QPushButton::clicked, this, [this] { _pickPiece(true); });
    connect(m_verso, &QPushButton::clicked, this, [this] { _pickPiece(false); });

    m_page->addSection(u"Détails"_s);
    acceptAmount(m_montant);
    // A discharge may concern something other than money, so its amount gets an empty check, while
    // a receipt requires the field.
    column->addWidget(m_form->field(recu ? u"Montant (FCFA) *"_s : u"Montant (FCFA)"_s, m_montant,
                                    recu ? checks::required(m_montant, kRequis) : CaptionedField::Check()));
    if (recu) {
        column->addWidget(textLabel(u"Mode de paiement"_s, TextStyle::BodySmall));
        auto* modes = new QWidget;
        auto* flow = new FlowLayout(modes, 8);
        for (const QString& mode : modesPaiement()) {
            QPushButton* chip = chipButton(mode, u"mode"_s);
            connect(chip, &QPushButton::clicked, this, [this, mode] { chooseMode(mode); });
            flow->addWidget(chip);
            m_modeChips << chip;
        }
        column->addWidget(modes);
    }
    m_objet->setObjectName(u"objet"_s);
    setVisibleLines(m_objet, 3, 3);
    column->addWidget(
        m_form->field(recu ? u"Motif / Pour *"_s : u"Objet *"_s, m_objet, requiredText(m_objet)));
    if (!recu) {
        m_page->addSection(u"Modèle"_s);
        column->addWidget(hint(u"Choisissez une trame — vous ne remplissez que les pointillés."_s));
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(chips, 8);
        const QList<DechargeTemplate> templates = DechargeTemplates::all();
        for (int i = 0; i < templates.size(); ++i) {
            QPushButton* chip = chipButton(templates.at(i).titre, u"modele"_s);
            // The chip carries only its index; the template's text is taken from
            // DechargeTemplates::all() at the tap.
            connect(chip, &QPushButton::clicked, this, [this, i] { _appliquerModele(i); });
            flow->addWidget(chip);
            m_modeleChips << chip;
        }
        column->addWidget(chips);
        // Created for discharges only. On a receipt m_texte stays null, which is why the methods
        // that use it test it first.
        m_texte = new QPlainTextEdit;
        m_texte->setObjectName(u"texte"_s);
        setVisibleLines(m_texte, 6, 6);
        column->addWidget(m_form->field(u"Texte de la décharge (éditable)"_s, m_texte));
    }

    m_page->addSection(u"Émission"_s);
    m_dateButton->setObjectName(u"date"_s);
    setStyleProperty(m_dateButton, "variant", u"outlined"_s);
    m_dateButton->setIcon(materialQIcon(0xe935, AppColors::gold(), 18));
    connect(m_dateButton, &QPushButton::clicked, this, [this] { _pickDate(); });
    column->addWidget(m_form->field(u"Date"_s, m_dateButton));
    // m_date already holds this value; the call is there to put the day on the button.
    setDate(m_date);
    m_lieu->setText(u"Abidjan"_s);
    column->addWidget(m_form->field(u"Fait à"_s, m_lieu));
    column->addWidget(m_form->field(u"Responsable (signataire Tavik)"_s, m_responsable));

    m_page->addSection(u"Signatures"_s);
    column->addWidget(hint(u"Faites signer à l'écran, ou laissez vide pour signer sur papier."_s));
    m_signatureClient->setObjectName(u"signatureClient"_s);
    m_signatureOrganisation->setObjectName(u"signatureOrganisation"_s);
    column->addWidget(signatureBlock(recu ? u"Le client"_s : u"Le déclarant / client"_s, m_signatureClient,
                                     u"effacerClient"_s));
    column->addWidget(
        signatureBlock(u"Pour Tavik Event"_s, m_signatureOrganisation, u"effacerOrganisation"_s));
    m_generate->setMinimumHeight(52);
    m_generate->setLook(BusyButton::Look::Leading);
    column->addSpacing(8);
    column->addWidget(m_generate);
    column->addStretch();

    // The two buttons share one Submitter and the form it checks, so isBusy() speaks for both.
    m_submit->setForm(m_form);
    m_submit->addButton(m_generate);
    m_submit->addButton(m_generateAction);
    // A failure after the checks says nothing more: the user may generate again.
    m_submit->setOnFailure([](const QString&, std::exception_ptr) {});
    connect(m_submit, &Submitter::busyChanged, this, [this](bool busy) {
        m_generate->setLabel(busy ? u"Génération…"_s : u"Générer le PDF"_s,
                             materialQIcon(kPdf, Qt::white, 20));
    });
    connect(m_generate, &QPushButton::clicked, this, [this] { _generer(); });
    connect(m_generateAction, &QPushButton::clicked, this, [this] { _generer(); });
}

bool DocumentFormScreen::isBusy() const {
    return m_submit->isBusy();
}

void DocumentFormScreen::setDate(const QDateTime& date) {
    m_date = date;
    m_dateButton->setText(dayText(date));
}

void DocumentFormScreen::chooseMode(const QString& mode) {
    // A second tap on the chosen word clears it: with Wave chosen, Wave gives no mode and Espèces
    // gives Espèces. The chips are then all redrawn from m_mode, so at most one stays checked.
    m_mode = m_mode == mode ? std::nullopt : std::optional<QString>(mode);
    for (QPushButton* chip : std::as_const(m_modeChips))
        showChosen(chip, m_mode && chip->text() == *m_mode);
}

void DocumentFormScreen::_appliquerModele(int index) {
    const QList<DechargeTemplate> templates = DechargeTemplates::all();
    if (!m_texte || index < 0 || index >= templates.size())
        return;
    m_modele = index;
    for (int i = 0; i < m_modeleChips.size(); ++i)
        showChosen(m_modeleChips.at(i), i == index);
    // The amount as the document's table writes it ("25 000 FCFA"), never as typed.
    const std::optional<qint64> montant = amountIn(m_montant).value;
    // Replaces the whole text, edits made by hand included. The values are copied in at this
    // moment: a name or date changed later reaches the text only when a template is tapped again.
    m_texte->setPlainText(DechargeTemplates::fill(templates.at(index).texte, m_nom->text(), m_date,
                                                  montant ? fcfa(double(*montant)) : QString(),
                                                  m_objet->toPlainText(), m_responsable->text()));
}

QCoro::Task<> DocumentFormScreen::_pickDate() {
    Navigator* nav = Navigator::instance();
    if (!nav)
        co_return;
    // The screen can be closed while the dialog is open. After the wait `this` may be dangling, so
    // self is tested before any member is touched.
    QPointer<DocumentFormScreen> self(this);
    const QDate first(2020, 1, 1);
    const QDate last(2100, 1, 1);
    // The panel opens on a day inside its range even when m_date lies outside it: 31 December 2019
    // opens on 1 January 2020.
    const QVariant day =
        co_await nav->showDialog(new DatePickerPanel(std::clamp(m_date.date(), first, last), first, last));
    if (!self || !day.isValid())
        co_return;
    // A picked day is midnight local time, while an untouched date keeps the hour the form was
    // opened. The registration sends that time; the document prints the day only.
    setDate(QDateTime(day.toDate(), QTime(0, 0), Qt::LocalTime));
}

QCoro::Task<> DocumentFormScreen::_pickPiece(bool front) {
    QPointer<DocumentFormScreen> self(this);
    auto* sheet = new SheetScaffold(front ? u"Recto"_s : u"Verso"_s);
    sheet->setObjectName(u"sourcePhoto"_s);
    const struct {
        const char* name;
        char32_t icon;
        QString label;
    } sources[] = {{"camera", kCamera, u"Appareil photo"_s}, {"galerie", kLibrary, u"Galerie"_s}};
    for (const auto& source : sources) {
        auto* row = new QPushButton(materialQIcon(source.icon, AppColors::gold(), 20), source.label);
        row->setObjectName(QLatin1String(source.name));
        setStyleProperty(row, "variant", u"text"_s);
        // The captured name is a view of a string literal, so it stays valid after the local array
        // is gone. The sheet closes with this word, which is compared below.
        connect(row, &QPushButton::clicked, sheet,
                [sheet, name = QLatin1String(source.name)] { sheet->close(QString(name)); });
        sheet->column()->addWidget(row);
    }
    const QVariant chosen = co_await sheet->openAsSheet();
    if (!self || !chosen.isValid())
        co_return;
    ImagePickOptions options;
    options.source = chosen.toString() == u"camera"_s ? ImageSource::camera : ImageSource::gallery;
    options.jpegQuality = 72;
    options.maxWidth = 1400;
    // The picker is held in the coroutine's frame, so it lives until the pick is over.
    const std::unique_ptr<ImagePicker> picker = platform::newImagePicker();
    std::optional<PickedImage> picked;
    try {
        picked = co_await picker->pick(options);
    } catch (const ImagePickerException&) {
        // A file that is no image is left as if nothing was chosen.
    }
    // Tested again because the second wait gave the screen another chance to close. Without a
    // picked image the box keeps the photo it had.
    if (!self || !picked)
        co_return;
    (front ? m_recto : m_verso)->setPhoto(picked->bytes);
}

QString DocumentFormScreen::_numero() const {
    return document_model::numero(m_type, app_clock::now());
}

// The fields are read here, before the run begins, and both records are passed on as copies, so
// typing during the request does not change the document.
QCoro::Task<bool> DocumentFormScreen::_generer() {
    const auto orNone = [](const QString& text) {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    };
    const std::optional<qint64> whole = amountIn(m_montant).value;
    const std::optional<double> amount = whole ? std::optional<double>(double(*whole)) : std::nullopt;

    DocumentData d;
    d.type = m_type;
    d.date = m_date;
    d.lieu = m_lieu->text().trimmed().isEmpty() ? u"Abidjan"_s : m_lieu->text().trimmed();
    d.nom = m_nom->text().trimmed();
    d.telephone = orNone(m_telephone->text());
    d.montant = amount;
    d.objet = m_objet->toPlainText().trimmed();
    d.modePaiement = m_type == DocType::recu ? m_mode : std::nullopt;
    d.responsable = orNone(m_responsable->text());
    d.numeroPiece = orNone(m_numeroPiece->text());
    // A blank text becomes none, and the PDF then falls back to its standard discharge sentence.
    d.texte = m_type == DocType::decharge && m_texte ? orNone(m_texte->toPlainText()) : std::nullopt;
    d.pieceRecto = m_recto->photo();
    d.pieceVerso = m_verso->photo();

    document_model::Registration r;
    r.type = m_type;
    r.guestName = d.nom;
    r.amount = amount;
    r.docDate = m_date;
    r.baseUrl = documents_api::baseUrl();
    r.objet = d.objet;
    // Unlike in d, a blank value stays an empty string here, since registrationBody() tests for
    // that and leaves the key out.
    r.numeroPiece = m_numeroPiece->text().trimmed();
    r.telephone = m_telephone->text().trimmed();
    return m_submit->run([this, d, r] { return generate(d, r); });
}

// Takes both records by value: the coroutine's frame then owns them across the request, and d can
// be completed here step by step.
QCoro::Task<> DocumentFormScreen::generate(DocumentData d, document_model::Registration r) {
    const Submitter::Guard guard = m_submit->guard();
    // The pads are read once the checks passed and the run began.
    d.signatureClient = m_signatureClient->toPng();
    d.signatureOrganisation = m_signatureOrganisation->toPng();
    // The number is fixed before the request, so it carries the minute the run began, not that of
    // the answer.
    d.numero = _numero();
    const QJsonObject body = document_model::registrationBody(r);
    // enregistrer() gives an empty result instead of throwing, so a failed request still leads to
    // the export sheet, without a code or an address.
    const documents_api::Verification verification = co_await documents_api::enregistrer(body);
    // Comes directly after the wait, before the screen is used again as the sheet's context.
    guard.check();
    d.code = verification.code;
    d.url = verification.url;
    TavikDocumentPdf::showExportSheet(this, d);
}
