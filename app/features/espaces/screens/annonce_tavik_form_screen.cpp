/*
 * Walks the user through five steps and sends the result as one Tavik listing. The constructor
 * builds the pages once into a stack; m_step says which one shows, and _refresh brings the header,
 * the buttons and the recap in line with it and with m_busy. Continuing checks the step being left
 * through _checkStep. _submit checks the four input steps again, creates the listing, sends the
 * photos one at a time and, if asked, makes it visible. While it runs, m_busy holds back
 * navigation and a second submission.
 */
#include "features/espaces/screens/annonce_tavik_form_screen.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "features/espaces/espace_photos.h"
#include "features/espaces/espace_types.h"
#include "features/espaces/espaces_api.h"
#include "features/espaces/screens/picked_photo_tile.h"
#include "features/espaces/space_figures.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/kit/styled_frame.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace space_figures;

namespace {

// Hours sent when the field is left empty; the starting text and the placeholder of the field are
// built from it too, so the three agree.
constexpr qint64 kHeuresSiVide = 8;
constexpr qint64 kHeuresMaximum = 720;
constexpr qint64 kAnnulationSiVide = 48;
constexpr qint64 kAnnulationMaximum = 8'760;

// The gallery's texts and the empty-gallery message spell out 12 instead of reading this limit, so
// a change of the limit has to be carried over to them.
constexpr int kMaxPhotos = espace_photos::kMaxAnnonce;

// The cover photo across the recap card, 170 px high.
class CoverView : public QWidget {
public:
    explicit CoverView(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(170); }
    void setBytes(const QByteArray& bytes) {
        // Bytes that do not decode give a null image, and paintEvent then stops after the
        // background.
        m_image = QImage::fromData(bytes);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(rect(), 12, 12);
        // Set before the fill, so the background gets the rounded corners as well as the photo.
        p.setClipPath(clip);
        p.fillRect(rect(), AppColors::of().surface);
        if (m_image.isNull())
            return;
        // The photo covers the whole area and the clip cuts what sticks out. In a 340 by 170 view,
        // a 1000 by 1000 photo becomes 340 by 340 and is drawn from y = (170 - 340) / 2 = -85,
        // which keeps its middle.
        const QSize drawn = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRect((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(),
                          drawn.height()),
                    m_image);
    }

private:
    QImage m_image;
};

QLineEdit* lineField(const QString& name, const QString& placeholder = {}) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// A whole-number field within `rule`; `ifEmpty` shown as what an empty one means.
QLineEdit* numField(const QString& name, const WholeRule& rule, const QString& text = {},
                    const QString& ifEmpty = {}) {
    QLineEdit* edit = lineField(name, ifEmpty);
    acceptWhole(edit, rule);
    edit->setText(text);
    return edit;
}

// A figure with its caption, its check and its message under it.
CaptionedField* numberCaptioned(const QString& caption, QLineEdit* edit, bool required = false) {
    return new CaptionedField(caption, edit,
                              required ? checks::required(edit, u"Requis"_s) : CaptionedField::Check());
}

// The figures checked under their fields: the first message, none when all read.
std::optional<QString> figuresRefused(std::initializer_list<QLineEdit*> edits) {
    // There is no early exit: each field is validated, so that each one can show its own message,
    // and only the first message is returned for the form's error box.
    std::optional<QString> first;
    // The captioned field is found as the direct parent of the edit. An edit placed in any other
    // widget is passed over without a check.
    for (QLineEdit* edit : edits)
        if (auto* field = qobject_cast<CaptionedField*>(edit->parentWidget()); field && !field->validate())
            if (!first)
                first = field->error();
    return first;
}

// A caption above its input.
QWidget* captioned(const QString& caption, QWidget* input) {
    // A plain widget with no check of its own, so figuresRefused would skip an input placed here;
    // figures go through numberCaptioned instead.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(textLabel(caption, TextStyle::BodySmall, box));
    layout->addWidget(input);
    return box;
}

// A step's scrolling column, opened by its heading and text.
std::pair<QScrollArea*, QVBoxLayout*> stepPage(const QString& heading, const QString& text) {
    auto* scroll = new QScrollArea;
    // Lets the body follow the width of the view instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    QLabel* title = textLabel(heading, TextStyle::TitleLarge, body);
    QLabel* lead = textLabel(text, TextStyle::BodySmall, body);
    column->addWidget(title);
    column->addWidget(lead);
    column->addSpacing(4);
    // QScrollArea expects the layout to be in place before it takes the widget. The step builders
    // go on adding to the returned column afterwards, and the body grows with it.
    scroll->setWidget(body);
    return {scroll, column};
}

// An amount field's whole FCFA; 0 when blank or refused (the refusal is said under it).
double amountOr0(const QLineEdit* edit) {
    // A double holds whole numbers exactly up to 2^53, so amounts below that lose nothing here.
    return double(amountIn(edit).value.value_or(0));
}

QPushButton* chip(const QString& label, const QString& name) {
    auto* button = new QPushButton(label);
    button->setObjectName(name);
    button->setCheckable(true);
    setStyleProperty(button, "toggleChip", u"off"_s);
    // The look follows the checked state through this signal, so code that sets the state with
    // signals blocked has to set the style as well.
    QObject::connect(button, &QPushButton::toggled, button, [button](bool on) {
        setStyleProperty(button, "toggleChip", on ? u"accent"_s : u"off"_s);
    });
    return button;
}

} // namespace

// Builds one clickable segment for each label, a bar above a text. The three lists filled here run
// in parallel: the same index gives the segment, its bar and its label.
StepHeader::StepHeader(const QStringList& labels, QWidget* parent) : QFrame(parent) {
    setObjectName(u"etapes"_s);
    setProperty("photoStrip", true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 12);
    row->setSpacing(0);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* segment = new QWidget(this);
        segment->setObjectName(u"etape%1"_s.arg(i));
        segment->setCursor(Qt::PointingHandCursor);
        // The segment is a plain widget without a click signal, so this header watches its mouse
        // events and turns them into tapped().
        segment->installEventFilter(this);
        auto* column = new QVBoxLayout(segment);
        column->setContentsMargins(3, 0, 3, 0);
        column->setSpacing(6);
        auto* bar = new QFrame(segment);
        bar->setFixedHeight(4);
        // The bar and the label let the mouse through. Otherwise they would receive the click
        // themselves, and the filter, installed on the segment alone, would not see it there.
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        QLabel* label = plainLabel(labels[i], segment);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(bar);
        column->addWidget(label);
        row->addWidget(segment, 1);
        m_segments << segment;
        m_bars << bar;
        m_labels << label;
    }
    // Gives the bars and labels their first style, so it has to come after the loop has filled the
    // lists.
    setCurrent(0);
}

// Bars up to and including the current one are marked done, and one label is highlighted. With
// index 2, bars 0 to 2 are done, bars 3 and 4 are still to do, and only label 2 is current.
void StepHeader::setCurrent(int index) {
    m_current = index;
    for (qsizetype i = 0; i < m_bars.size(); ++i) {
        setStyleProperty(m_bars[i], "stepBar", i <= index ? u"done"_s : u"todo"_s);
        setStyleProperty(m_labels[i], "stepLabel", i == index ? u"current"_s : u"other"_s);
    }
}

bool StepHeader::isMarked(int index) const {
    // value() gives null for an index outside the list, which makes the answer false before the
    // direct access is reached.
    return m_bars.value(index) && m_bars[index]->property("stepBar") == u"done"_s;
}

QWidget* StepHeader::segment(int index) const {
    return m_segments.value(index);
}

bool StepHeader::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // The cast serves only to compare pointers: a watched object that is not a segment gives
        // -1 and emits nothing.
        const auto index = m_segments.indexOf(static_cast<QWidget*>(watched));
        if (index >= 0 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            emit tapped(int(index));
    }
    // The event is passed on even after a tap, so the segment still handles its release as usual.
    return QFrame::eventFilter(watched, event);
}

// A step's number is its index here and its page's index in m_steps. The last index, 4, is also
// written out in the main button's handler, _next, _goTo, _refresh and the loop of _submit, so
// adding a step means changing those too.
const QStringList& AnnonceTavikFormScreen::stepLabels() {
    static const QStringList labels{u"Photos"_s, u"Fiche"_s, u"Lieu"_s, u"Prix"_s, u"Publier"_s};
    return labels;
}

// These texts are data as well as captions: a ticked label is stored in m_equipements and sent as
// it stands, so rewording one changes what the backend receives.
const QStringList& AnnonceTavikFormScreen::equipementLabels() {
    static const QStringList labels{u"Climatisation"_s,
                                    u"Parking"_s,
                                    u"Sonorisation"_s,
                                    u"Éclairage"_s,
                                    u"Groupe électrogène"_s,
                                    u"Wi-Fi"_s,
                                    u"Cuisine"_s,
                                    u"Toilettes"_s,
                                    u"Piscine"_s,
                                    u"Scène"_s,
                                    u"Vestiaire"_s,
                                    u"Sécurité"_s,
                                    u"Traiteur autorisé"_s,
                                    u"Accès personnes à mobilité réduite"_s,
                                    u"Tables et chaises"_s};
    return labels;
}

AnnonceTavikFormScreen::AnnonceTavikFormScreen(QWidget* parent)
    : QWidget(parent), m_picker(platform::newImagePicker()), m_header(new StepHeader(stepLabels())),
      m_steps(new QStackedWidget), m_error(new InlineError(u"erreur"_s, InlineError::Look::Box)),
      m_bottom(new QFrame), m_backButton(new QPushButton(u"Retour"_s)), m_mainButton(new QPushButton),
      m_busyRow(new QWidget), m_progressLabel(plainLabel()), m_close(nullptr) {
    setWindowTitle(u"Nouvelle annonce Tavikplace"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(u"Nouvelle annonce Tavikplace"_s, this);
    // Closing is refused during a submission, because _submit reports its outcome only while this
    // page is still open.
    bar->setLeading(espace_icons::close, [this] {
        if (!m_busy)
            if (Navigator* nav = Navigator::instance())
                nav->close(this);
    });
    bar->leadingButton()->setAccessibleName(u"Fermer"_s);
    layout->addWidget(bar);
    layout->addWidget(m_header);
    // Only steps before the current one answer a tap. Moving forward is left to the main button,
    // whose _next checks the step being left.
    connect(m_header, &StepHeader::tapped, this, [this](int index) {
        if (!m_busy && index < m_step)
            _goTo(index);
    });

    // The order must match stepLabels(), since m_step is used directly as the index of the page in
    // the stack.
    m_steps->addWidget(_photosStep());
    m_steps->addWidget(_ficheStep());
    m_steps->addWidget(_lieuStep());
    m_steps->addWidget(_prixStep());
    m_steps->addWidget(_recapStep());
    layout->addWidget(m_steps, 1);
    auto* errorRow = new QHBoxLayout;
    errorRow->setContentsMargins(20, 0, 20, 8);
    errorRow->addWidget(m_error);
    layout->addLayout(errorRow);

    m_bottom->setObjectName(u"barreBas"_s);
    m_bottom->setProperty("photoStrip", true);
    auto* bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(20, 10, 20, 12);
    m_backButton->setObjectName(u"retour"_s);
    m_backButton->setProperty("variant", u"outlined"_s);
    m_mainButton->setObjectName(u"continuer"_s);
    auto* busy = new QHBoxLayout(m_busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->addWidget(new ProgressRing(20, 2.5, QColor(), m_busyRow));
    m_progressLabel->setObjectName(u"progression"_s);
    busy->addWidget(m_progressLabel, 1);
    // The busy row shares the bar with the two buttons; _refresh shows either the row or the
    // buttons, according to m_busy.
    bottom->addWidget(m_busyRow, 1);
    bottom->addWidget(m_backButton);
    bottom->addWidget(m_mainButton, 1);
    layout->addWidget(m_bottom);
    connect(m_backButton, &QPushButton::clicked, this, &AnnonceTavikFormScreen::_back);
    // The step is read at the time of the click, because the same button continues on steps 0 to 3
    // and publishes on step 4.
    connect(m_mainButton, &QPushButton::clicked, this, [this] {
        if (m_step == 4)
            _submit(true);
        else
            _next();
    });
    // Both calls need what the step builders have made: this one the photo grid and its count, the
    // next one the pages and the bottom bar.
    _refreshPhotos();
    _refresh();
}

AnnonceTavikFormScreen::~AnnonceTavikFormScreen() = default;

QString AnnonceTavikFormScreen::errorText() const {
    return m_error->text();
}

QString AnnonceTavikFormScreen::progressText() const {
    // The label is not empty after a submission, since _setBusy(false) leaves "…" in it, so the
    // flag decides and not the text.
    return m_busy ? m_progressLabel->text() : QString();
}

QWidget* AnnonceTavikFormScreen::_photosStep() {
    auto [scroll, column] =
        stepPage(u"Galerie de l’annonce"_s,
                 u"Jusqu’à 12 photos. La première est la couverture affichée sur Tavikplace ; "
                 u"touchez une photo pour la mettre en couverture."_s);
    auto* grid = new QWidget;
    // Stays empty here: _refreshPhotos fills it, three tiles to a row, and rebuilds it after each
    // change of the gallery.
    m_photoGrid = new QGridLayout(grid);
    m_photoGrid->setContentsMargins(0, 0, 0, 0);
    m_photoGrid->setSpacing(10);
    m_photoGrid->setColumnStretch(3, 1); // the tiles keep their size at the left
    column->addWidget(grid);
    m_photoCount = textLabel({}, TextStyle::BodySmall);
    m_photoCount->setObjectName(u"nombrePhotos"_s);
    column->addWidget(m_photoCount);
    column->addStretch();
    return scroll;
}

QWidget* AnnonceTavikFormScreen::_ficheStep() {
    auto [scroll, column] =
        stepPage(u"Fiche de l’annonce"_s, u"Ce que les visiteurs de Tavikplace liront en premier."_s);
    m_nom = lineField(u"nom"_s);
    column->addWidget(captioned(u"Nom de l’espace"_s, m_nom));
    m_type = new DropDown(u"type"_s, u"Type d’espace"_s);
    for (const auto& t : espace_types::formTypes())
        m_type->addItem(t.label, t.key);
    // Index -1 stands for no choice: _checkStep refuses it and the recap shows no type label.
    m_type->setCurrentIndex(-1);
    column->addWidget(captioned(u"Type d’espace"_s, m_type));
    m_description = new QPlainTextEdit;
    m_description->setObjectName(u"description"_s);
    setVisibleLines(m_description, 4, 8);
    // The first text of the counter is written by hand, so its 2000 has to match the limit given
    // to limitLength below.
    m_descriptionCount = textLabel(u"0/2000"_s, TextStyle::BodySmall);
    m_descriptionCount->setAlignment(Qt::AlignRight);
    m_descriptionCount->setObjectName(u"compteurDescription"_s);
    limitLength(m_description, 2000, m_descriptionCount);
    column->addWidget(captioned(u"Description (30 caractères min.)"_s, m_description));
    column->addWidget(m_descriptionCount);
    m_capaciteMin =
        numField(u"capaciteMin"_s, {.minimum = 1, .maximum = kCapaciteMaximum}, {}, u"Optionnel"_s);
    // The one required figure of the three: the minimum capacity and the area may stay empty, and
    // body() then leaves their keys out.
    m_capaciteMax = numField(u"capaciteMax"_s, {.minimum = 1, .maximum = kCapaciteMaximum});
    m_superficie =
        numField(u"superficie"_s, {.minimum = 1, .maximum = kSuperficieMaximum}, {}, u"Optionnel"_s);
    auto* row = new QHBoxLayout;
    row->addWidget(numberCaptioned(u"Capacité min."_s, m_capaciteMin), 1, Qt::AlignTop);
    row->addWidget(numberCaptioned(u"Capacité max."_s, m_capaciteMax, true), 1, Qt::AlignTop);
    row->addWidget(numberCaptioned(u"Surface m²"_s, m_superficie), 1, Qt::AlignTop);
    column->addLayout(row);
    column->addWidget(textLabel(u"Équipements inclus"_s, TextStyle::SectionTitle));
    auto* chips = new QGridLayout;
    chips->setSpacing(6);
    const QStringList& labels = equipementLabels();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QPushButton* c = chip(labels[i], u"equipement"_s);
        connect(c, &QPushButton::toggled, this,
                [this, label = labels[i]](bool on) { _toggleEquipement(label, on); });
        // Three chips to a row: chip 7 goes to row 7 / 3 = 2, column 7 % 3 = 1.
        chips->addWidget(c, int(i / 3), int(i % 3));
        m_equipChips << c;
    }
    column->addLayout(chips);
    m_regles = new QPlainTextEdit;
    m_regles->setObjectName(u"regles"_s);
    setVisibleLines(m_regles, 2, 2);
    column->addWidget(captioned(u"Règles de la maison (optionnel)"_s, m_regles));
    m_video = lineField(u"video"_s);
    column->addWidget(captioned(u"Vidéo YouTube ou TikTok (optionnel)"_s, m_video));
    column->addStretch();
    return scroll;
}

QWidget* AnnonceTavikFormScreen::_lieuStep() {
    auto [scroll, column] = stepPage(u"Où se trouve l’espace ?"_s,
                                     u"La commune et le quartier servent à la recherche sur Tavikplace."_s);
    m_commune = lineField(u"commune"_s);
    m_quartier = lineField(u"quartier"_s);
    m_adresse = lineField(u"adresse"_s);
    m_ouverture = lineField(u"ouverture"_s);
    m_fermeture = lineField(u"fermeture"_s);
    // Starting values the user can change. Both hours are sent as text, and the closing one may
    // come before the opening one on the clock, as it does here.
    m_ouverture->setText(u"08:00"_s);
    m_fermeture->setText(u"02:00"_s);
    column->addWidget(captioned(u"Commune"_s, m_commune));
    column->addWidget(captioned(u"Quartier (optionnel)"_s, m_quartier));
    column->addWidget(captioned(u"Adresse ou repère"_s, m_adresse));
    auto* row = new QHBoxLayout;
    row->addWidget(captioned(u"Ouverture"_s, m_ouverture));
    row->addWidget(captioned(u"Fermeture"_s, m_fermeture));
    column->addLayout(row);
    column->addStretch();
    return scroll;
}

QWidget* AnnonceTavikFormScreen::_prixStep() {
    auto [scroll, column] = stepPage(
        u"Formule et prix"_s, u"Le prix « à partir de » affiché sur Tavikplace. D’autres formules s’ajoutent "
                              u"ensuite depuis la fiche."_s);
    m_formule = lineField(u"formule"_s);
    column->addWidget(captioned(u"Nom de la formule (ex. Soirée mariage)"_s, m_formule));
    auto* types = new QHBoxLayout;
    types->setSpacing(6);
    // The wizard's own labels ("À l’heure" with its typographic apostrophe).
    const QList<std::pair<QString, QString>> tarifTypes{{u"soiree"_s, u"Soirée"_s},
                                                        {u"journee"_s, u"Journée"_s},
                                                        {u"weekend"_s, u"Week-end"_s},
                                                        {u"heure"_s, u"À l’heure"_s},
                                                        {u"forfait"_s, u"Forfait"_s}};
    for (const auto& [key, label] : tarifTypes) {
        QPushButton* c = chip(label, u"typeTarif_"_s + key);
        // Ties the chip to its rate type; _chooseTarifType and _refreshRecap find the right chip
        // by this property, not by its label.
        c->setProperty("key", key);
        // Uses clicked rather than toggled: a click on the chip already chosen unchecks it, and
        // _chooseTarifType then checks it again, so one type stays selected.
        connect(c, &QPushButton::clicked, this, [this, key = key] { _chooseTarifType(key); });
        types->addWidget(c);
        m_typeChips << c;
    }
    types->addStretch();
    column->addLayout(types);
    m_prix = lineField(u"prix"_s);
    acceptAmount(m_prix);
    // Emptied, a condition is the usual one, and its field says which.
    m_heures = numField(u"heures"_s, {.minimum = 1, .maximum = kHeuresMaximum},
                        QString::number(kHeuresSiVide), u"%1 si vide"_s.arg(kHeuresSiVide));
    auto* row = new QHBoxLayout;
    row->addWidget(new CaptionedField(u"Prix (FCFA)"_s, m_prix), 3, Qt::AlignTop);
    row->addWidget(numberCaptioned(u"Heures incluses"_s, m_heures), 2, Qt::AlignTop);
    column->addLayout(row);
    column->addWidget(textLabel(u"Conditions"_s, TextStyle::SectionTitle));
    m_caution = lineField(u"caution"_s);
    acceptAmount(m_caution);
    m_caution->setPlaceholderText(u"Aucune si vide"_s);
    m_acompte = numField(u"acompte"_s, {.maximum = 100}, QString::number(kAcompteSiVide),
                         u"%1 si vide"_s.arg(kAcompteSiVide));
    m_annulation = numField(u"annulation"_s, {.maximum = kAnnulationMaximum},
                            QString::number(kAnnulationSiVide), u"%1 si vide"_s.arg(kAnnulationSiVide));
    auto* conditions = new QHBoxLayout;
    conditions->addWidget(new CaptionedField(u"Caution (FCFA)"_s, m_caution), 0, Qt::AlignTop);
    conditions->addWidget(numberCaptioned(u"Acompte %"_s, m_acompte), 0, Qt::AlignTop);
    conditions->addWidget(numberCaptioned(u"Annulation (h)"_s, m_annulation), 0, Qt::AlignTop);
    column->addLayout(conditions);
    column->addStretch();
    // Shows the starting value of m_tarifType on the chips, so it must come after the loop that
    // creates them.
    _chooseTarifType(m_tarifType);
    return scroll;
}

QWidget* AnnonceTavikFormScreen::_recapStep() {
    auto [scroll, column] =
        stepPage(u"Vérifiez avant de publier"_s,
                 u"L’annonce sera visible sur tavikplace dès la publication. Vous pourrez la "
                 u"mettre hors ligne à tout moment."_s);
    // Named, not bound: the lambdas below capture them.
    QFrame* card = nullptr;
    QVBoxLayout* inner = nullptr;
    std::tie(card, inner) = styledFrame<QVBoxLayout>(u"recap"_s, "infoCard", {14, 14, 14, 14}, 8);
    m_cover = new CoverView(card);
    m_cover->setObjectName(u"couverture"_s);
    inner->addWidget(m_cover);
    m_recapNom = textLabel({}, TextStyle::TitleSmall, card);
    m_recapLieu = textLabel({}, TextStyle::BodySmall, card);
    m_recapPrix = textLabel({}, TextStyle::TitleMedium, card);
    m_recapPrix->setProperty("priceLabel", true);
    inner->addWidget(m_recapNom);
    inner->addWidget(m_recapLieu);
    inner->addWidget(m_recapPrix);
    // Adds a row with an icon and a text, and hands the new label back through the reference. The
    // row itself is returned so that a caller can hide icon and text together, as is done for the
    // equipment.
    auto fact = [&](char32_t icon, QLabel*& label) {
        auto* row = new QWidget(card);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new IconLabel(icon, 15, &AppColorsData::textMuted, row));
        label = textLabel({}, TextStyle::BodySmall, row);
        line->addWidget(label, 1);
        inner->addWidget(row);
        return row;
    };
    fact(espace_icons::photoLibrary, m_recapPhotos);
    fact(espace_icons::people, m_recapCapacite);
    m_recapEquipementsRow = fact(0xe5ca, m_recapEquipements);
    column->addWidget(card);
    auto* saveOffline = new QPushButton(materialQIcon(0xe161, AppColors::gold(), 18),
                                        u"Enregistrer sans publier pour l’instant"_s);
    saveOffline->setObjectName(u"enregistrerSansPublier"_s);
    saveOffline->setProperty("variant", u"text"_s);
    // Goes through the same checks and requests as publishing, apart from the last one, which
    // makes the listing visible.
    connect(saveOffline, &QPushButton::clicked, this, [this] { _submit(false); });
    column->addWidget(saveOffline, 0, Qt::AlignHCenter);
    column->addStretch();
    return scroll;
}

// Rebuilds the whole grid from m_photos. Position 0 is the cover, so an order changed in the list
// is all that is needed to change the cover shown.
void AnnonceTavikFormScreen::_refreshPhotos() {
    // takeAt hands over the layout item but does not delete its widget. The tile goes through
    // deleteLater because this call can come from that tile's own signal, which is still being
    // delivered.
    while (QLayoutItem* item = m_photoGrid->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (qsizetype i = 0; i < m_photos.size(); ++i) {
        auto* tile = new PickedPhotoTile(m_photos[i].bytes, 110);
        tile->setCover(i == 0);
        // The position is captured by value. It stays right because each method that changes
        // m_photos rebuilds the tiles straight after.
        connect(tile, &PickedPhotoTile::tapped, this, [this, i] { _makeCover(int(i)); });
        connect(tile, &PickedPhotoTile::removeClicked, this, [this, i] { _removePhoto(int(i)); });
        m_photoGrid->addWidget(tile, int(i / 3), int(i % 3));
    }
    // The adding tile takes the place after the last photo, for example row 1, column 1 with four
    // photos, and is left out once the gallery is full.
    if (m_photos.size() < kMaxPhotos) {
        auto* add = new AddPhotoTile(u"Ajouter"_s, 110, 110);
        connect(add, &AddPhotoTile::tapped, this, [this] {
            if (m_busy)
                return;
            // The lambda captures nothing and receives the page as a parameter: a coroutine keeps
            // its parameters in its frame, while captures would go with the temporary lambda at
            // the first suspension. The QPointer turns null if the page is destroyed while the
            // source is being asked for.
            [](QPointer<AnnonceTavikFormScreen> self) -> QCoro::Task<> {
                const std::optional<ImageSource> source = co_await askPhotoSource(u"Ajouter des photos"_s);
                if (self && source)
                    co_await self->_addPhotos(*source);
            }(QPointer<AnnonceTavikFormScreen>(this));
        });
        m_photoGrid->addWidget(add, int(m_photos.size() / 3), int(m_photos.size() % 3));
    }
    m_photoCount->setText(
        u"%1/12 photos · conseillé : 6 photos ou plus (salle, extérieur, décoration, parking…)"_s.arg(
            m_photos.size()));
}

QCoro::Task<> AnnonceTavikFormScreen::_addPhotos(ImageSource source) {
    const int room = kMaxPhotos - int(m_photos.size());
    if (room <= 0)
        co_return;
    QPointer<AnnonceTavikFormScreen> self(this);
    const QList<PickedImage> picked =
        co_await espace_photos::pick(m_picker.get(), source, room, espace_photos::kMaxWidth);
    // The page can be destroyed while the picker is open, and no member may be touched after that.
    if (!self)
        co_return;
    // The room is counted again, as the gallery may have changed during the wait. With a limit of
    // 12, ten photos present and four picked, only the first two are added; max() keeps a negative
    // count out of mid(), which would take them all.
    const int free = kMaxPhotos - int(m_photos.size());
    m_photos << picked.mid(0, std::max(0, free));
    _refreshPhotos();
}

// Moves the photo to the front and shifts the ones before it by one place: from A, B, C, D, index
// 2 gives C, A, B, D. Index 0 is already the cover, so nothing is done.
void AnnonceTavikFormScreen::_makeCover(int index) {
    if (index <= 0 || index >= m_photos.size())
        return;
    m_photos.move(index, 0);
    _refreshPhotos();
}

void AnnonceTavikFormScreen::_removePhoto(int index) {
    if (index < 0 || index >= m_photos.size())
        return;
    // Removing photo 0 makes the next one the cover, since the cover is a position and not a mark
    // on the photo.
    m_photos.removeAt(index);
    _refreshPhotos();
}

void AnnonceTavikFormScreen::_toggleEquipement(const QString& label, bool on) {
    // Removed first in both cases, so a label cannot be listed twice. The list, and so the body,
    // follows the order of ticking rather than that of the chips.
    m_equipements.removeAll(label);
    if (on)
        m_equipements.append(label);
}

void AnnonceTavikFormScreen::_chooseTarifType(const QString& key) {
    m_tarifType = key;
    for (QPushButton* c : std::as_const(m_typeChips)) {
        // Keeps the chip's toggled handler from running while the check is set; the style that
        // handler would have set is applied just below.
        const QSignalBlocker block(c);
        const bool on = c->property("key").toString() == key;
        c->setChecked(on);
        setStyleProperty(c, "toggleChip", on ? u"accent"_s : u"off"_s);
    }
}

// Returns the first refusal of a step, or nothing when the step may be left. Step 4 has no inputs
// and passes. Though const, it can change what is shown, because figuresRefused validates the
// captioned fields on the way.
std::optional<QString> AnnonceTavikFormScreen::_checkStep(int step) const {
    switch (step) {
    case 0:
        if (m_photos.isEmpty())
            return u"Ajoutez au moins une photo (jusqu’à 12). La première sera la couverture."_s;
        break;
    case 1:
        if (m_nom->text().trimmed().isEmpty())
            return u"Indiquez le nom de l’espace."_s;
        if (m_type->currentIndex() < 0)
            return u"Choisissez le type d’espace."_s;
        // The length is taken after trimming, so spaces or blank lines at the ends do not count
        // towards the 30. It counts UTF-16 units, so some emoji count as two.
        if (m_description->toPlainText().trimmed().size() < 30)
            return u"La description doit faire au moins 30 caractères."_s;
        // When one of the three figures is refused, a maximum capacity without a value of at least
        // 1 is named first, even if another field came earlier in the list. The field's own
        // "Requis" would not say in the error box which figure is meant.
        if (const std::optional<QString> refused =
                figuresRefused({m_capaciteMin, m_capaciteMax, m_superficie}))
            return amountIn(m_capaciteMax).value.value_or(0) < 1 ? u"Indiquez la capacité maximale."_s
                                                                 : *refused;
        break;
    case 2:
        if (m_commune->text().trimmed().isEmpty())
            return u"Indiquez la commune."_s;
        if (m_adresse->text().trimmed().isEmpty())
            return u"Indiquez l’adresse."_s;
        break;
    case 3:
        if (m_formule->text().trimmed().isEmpty())
            return u"Donnez un nom à la formule (ex. « Soirée mariage »)."_s;
        // Tested before the amount itself: amountOr0 turns a refused text into 0, so the next test
        // would ask for a price and hide the real reason.
        if (const QString refusal = amountIn(m_prix).refusal; !refusal.isEmpty())
            return refusal; // also under the price's field
        if (amountOr0(m_prix) <= 0)
            return u"Indiquez le prix de la formule."_s;
        // Only a refusal stops here. Unlike the price, the deposit is not tested for zero, which
        // is what body() sends for an empty field.
        if (const QString refusal = amountIn(m_caution).refusal; !refusal.isEmpty())
            return refusal; // also under the deposit's field
        if (const std::optional<QString> refused = figuresRefused({m_heures, m_acompte, m_annulation}))
            return *refused;
        break;
    default:
        break;
    }
    return std::nullopt;
}

void AnnonceTavikFormScreen::_setError(const QString& text) {
    m_error->setText(text);
}

void AnnonceTavikFormScreen::_next() {
    if (m_busy)
        return;
    // A refusal leaves the step where it is. Its message stays until a later attempt replaces it
    // or _goTo clears it.
    if (const std::optional<QString> message = _checkStep(m_step)) {
        _setError(*message);
        return;
    }
    _goTo(std::min(m_step + 1, 4));
}

void AnnonceTavikFormScreen::_back() {
    // Going back checks nothing: unfinished input stays in its fields and is checked on the way
    // forward again.
    if (!m_busy && m_step > 0)
        _goTo(m_step - 1);
}

void AnnonceTavikFormScreen::_goTo(int step) {
    // The clamp keeps the number within the five pages. The message cleared next belongs to the
    // step being left.
    m_step = std::clamp(step, 0, 4);
    _setError({});
    _refresh();
}

// Derives the whole display from m_step and m_busy, so a change to either takes effect only once
// this has run.
void AnnonceTavikFormScreen::_refresh() {
    m_header->setCurrent(m_step);
    m_steps->setCurrentIndex(m_step);
    m_backButton->setVisible(!m_busy && m_step > 0);
    m_mainButton->setVisible(!m_busy);
    m_busyRow->setVisible(m_busy);
    if (m_step == 4) {
        m_mainButton->setText(u"Publier sur Tavikplace"_s);
        m_mainButton->setIcon(materialQIcon(espace_icons::globe, Qt::white, 18));
        // The object name changes with the button's role, so a lookup by "continuer" finds it on
        // steps 0 to 3 and one by "publier" on step 4.
        m_mainButton->setObjectName(u"publier"_s);
        // The recap is filled each time the last step is shown or refreshed, so it reflects edits
        // made after going back.
        _refreshRecap();
    } else {
        m_mainButton->setText(u"Continuer"_s);
        m_mainButton->setIcon(materialQIcon(0xe5c8, Qt::white, 18));
        m_mainButton->setObjectName(u"continuer"_s);
    }
}

void AnnonceTavikFormScreen::_setBusy(bool busy, const QString& progress) {
    m_busy = busy;
    // The text is set before _refresh shows the row, so the row does not appear with the text of
    // an earlier stage.
    m_progressLabel->setText(progress.isEmpty() ? u"…"_s : progress);
    _refresh();
}

QString AnnonceTavikFormScreen::_fcfa(double amount) {
    const QString digits = QString::number(static_cast<qint64>(std::llround(amount)));
    // The sign is set aside before grouping. Counted as a character, it would turn "-150000" into
    // "- 150 000", because six characters follow it.
    const bool negative = digits.startsWith(u'-');
    const QString bare = negative ? digits.mid(1) : digits;
    QString grouped;
    for (qsizetype i = 0; i < bare.size(); ++i) {
        // A separator goes before a digit when the digits left, itself included, are a multiple of
        // three. For 1250000 that is at i = 1 (six left) and i = 4 (three left), giving "1 250
        // 000". The test on i avoids a leading separator for 150000.
        if (i > 0 && (bare.size() - i) % 3 == 0)
            grouped += u' ';
        grouped += bare[i];
    }
    return (negative ? u"-"_s : QString()) + grouped + u" FCFA"_s;
}

void AnnonceTavikFormScreen::_refreshRecap() {
    m_cover->setVisible(!m_photos.isEmpty());
    if (!m_photos.isEmpty())
        static_cast<CoverView*>(m_cover)->setBytes(m_photos.first().bytes);
    m_recapNom->setText(m_nom->text().trimmed());
    QStringList place;
    // The quartier comes first and empty parts are dropped, so without a quartier the commune
    // stands alone with no comma before it.
    for (const QString& part : {m_quartier->text().trimmed(), m_commune->text().trimmed()})
        if (!part.isEmpty())
            place << part;
    const QString typeLabel = m_type->currentIndex() >= 0 ? m_type->currentText() : QString();
    m_recapLieu->setText(typeLabel + u" · "_s + isolatedEach(place, u", "_s));
    // The label is taken from the chip, so the recap shows the wizard's own wording and not that
    // of espace_types::tarifLabel.
    QString rateLabel;
    for (QPushButton* c : std::as_const(m_typeChips))
        if (c->property("key").toString() == m_tarifType)
            rateLabel = c->text();
    m_recapPrix->setText(u"À partir de "_s + _fcfa(amountOr0(m_prix)) + u" · "_s + rateLabel);
    m_recapPhotos->setText(QString::number(m_photos.size()) + u" photo(s)"_s);
    // The figure read, as the body sends it: a pasted "300\n" is 300.
    m_recapCapacite->setText(u"Jusqu’à "_s + QString::number(amountIn(m_capaciteMax).value.value_or(0)) +
                             u" pers."_s);
    // Hides the icon along with the text, which a label left empty would not do.
    m_recapEquipementsRow->setVisible(!m_equipements.isEmpty());
    m_recapEquipements->setText(QString::number(m_equipements.size()) + u" équipement(s)"_s);
}

// Reads a recap line by name, as last filled by _refreshRecap; the lines are empty until the last
// step has been shown once.
QString AnnonceTavikFormScreen::recap(const QString& line) const {
    static const QHash<QString, QLabel * AnnonceTavikFormScreen::*> lines{
        {u"nom"_s, &AnnonceTavikFormScreen::m_recapNom},
        {u"lieu"_s, &AnnonceTavikFormScreen::m_recapLieu},
        {u"prix"_s, &AnnonceTavikFormScreen::m_recapPrix},
        {u"photos"_s, &AnnonceTavikFormScreen::m_recapPhotos},
        {u"capacite"_s, &AnnonceTavikFormScreen::m_recapCapacite},
        {u"equipements"_s, &AnnonceTavikFormScreen::m_recapEquipements}};
    // An unknown name gives a null member pointer, which the next test turns into an empty answer.
    const auto member = lines.value(line);
    // isHidden() asks whether the row itself was hidden. isVisible() would also be false when the
    // page around it is not on screen, and would then hide a line that is part of the recap.
    if (!member || (line == u"equipements"_s && m_recapEquipementsRow->isHidden()))
        return {};
    return (this->*member)->text();
}

// Builds the creation request from the fields as they stand, without checking them; _submit calls
// it after the four input steps have passed. The "canal" value is the one that
// EspaceRecord::isListing recognises.
QJsonObject AnnonceTavikFormScreen::body() const {
    QJsonObject body{{u"canal"_s, u"tavik"_s},
                     {u"nom"_s, m_nom->text().trimmed()},
                     {u"type"_s, m_type->currentData().toString()},
                     {u"description"_s, m_description->toPlainText().trimmed()},
                     {u"capaciteMax"_s, amountIn(m_capaciteMax).value.value_or(0)}};
    // The steps' checks have refused what does not read; empty means what its field says.
    if (const std::optional<qint64> minimum = amountIn(m_capaciteMin).value)
        body.insert(u"capaciteMin"_s, *minimum);
    if (const std::optional<qint64> superficie = amountIn(m_superficie).value)
        body.insert(u"superficie"_s, *superficie);
    // Sent even when nothing is ticked, as an empty array, unlike the optional texts below, whose
    // keys are left out when blank.
    body.insert(u"equipementsInclus"_s, QJsonArray::fromStringList(m_equipements));
    if (const QString regles = m_regles->toPlainText().trimmed(); !regles.isEmpty())
        body.insert(u"reglesInternes"_s, regles);
    if (const QString video = m_video->text().trimmed(); !video.isEmpty())
        body.insert(u"videoUrl"_s, video);
    body.insert(u"commune"_s, m_commune->text().trimmed());
    if (const QString quartier = m_quartier->text().trimmed(); !quartier.isEmpty())
        body.insert(u"quartier"_s, quartier);
    body.insert(u"adresse"_s, m_adresse->text().trimmed());
    body.insert(u"horaireOuverture"_s, m_ouverture->text().trimmed());
    body.insert(u"horaireFermeture"_s, m_fermeture->text().trimmed());
    body.insert(u"cautionMontant"_s, amountOr0(m_caution));
    // value_or steps in only when the field gives no value at all, so a 0 that was read is sent as
    // 0 and not replaced by the usual figure. The same holds for the cancellation delay.
    body.insert(u"acomptePourcentage"_s, amountIn(m_acompte).value.value_or(kAcompteSiVide));
    body.insert(u"delaiAnnulationHeures"_s, amountIn(m_annulation).value.value_or(kAnnulationSiVide));
    // The wizard describes a single rate, but the key holds a list, so it goes in an array of one.
    // Its keys are those of TarifRecord.
    body.insert(u"tarifs"_s, QJsonArray{QJsonObject{
                                 {u"libelle"_s, m_formule->text().trimmed()},
                                 {u"type"_s, m_tarifType},
                                 {u"prixBase"_s, amountOr0(m_prix)},
                                 {u"dureesIncluses"_s, amountIn(m_heures).value.value_or(kHeuresSiVide)}}});
    return body;
}

// Runs the whole sending, for publishing and for saving offline alike: one POST for the listing,
// one for each photo, then a PUT for the visibility when publishing. Errors are collected on the
// way and reported in one place at the end.
QCoro::Task<> AnnonceTavikFormScreen::_submit(bool publish) {
    if (m_busy)
        co_return;
    // The input steps are checked in order, and the first refusal opens its own page with the
    // message, so nothing is sent unless all four pass.
    for (int step = 0; step < 4; ++step)
        if (const std::optional<QString> message = _checkStep(step)) {
            m_step = step;
            _refresh();
            _setError(*message);
            co_return;
        }
    QPointer<AnnonceTavikFormScreen> self(this);
    // The body and the photos are copied before the first wait. They live in the coroutine's
    // frame, so the sending can go on with the same content even if the page is destroyed
    // meanwhile.
    const QJsonObject created = body();
    const QList<PickedImage> photos = m_photos;
    _setError({});
    _setBusy(true, u"Création de l’annonce…"_s);

    QString id;
    bool exists = false; // the backend has taken the listing, with or without telling its id
    int sent = 0;
    std::exception_ptr uncertain; // a photo whose answer was lost: it may be on the listing
    std::exception_ptr failure;
    try {
        const QJsonValue answer = co_await apiClient().post(u"/event/espaces"_s, created);
        // Set before the answer is examined: an answer without a usable id counts as a failure,
        // yet it must not lead to a second creation.
        exists = true;
        if (!answer.toObject().value(u"id"_s).isString())
            throw FormatError(u"Réponse inattendue du serveur"_s);
        id = answer.toObject().value(u"id"_s).toString();
        EspacesApi espaces(apiClient());
        // The photos go one after the other in gallery order, so the cover is sent first.
        for (const PickedImage& photo : photos) {
            // The page is checked again at each round, since it can go away during any of the
            // waits; the upload itself does not depend on it.
            if (self)
                self->m_progressLabel->setText(u"Envoi des photos… %1/%2"_s.arg(sent + 1).arg(photos.size()));
            try {
                QJsonObject image;
                image.insert(u"image"_s, espace_photos::dataUrl(photo));
                co_await espaces.ajouter(id, u"photos"_s, image, std::chrono::seconds(60));
                // Reached only when the addition did not throw, so the count covers the photos the
                // backend has confirmed.
                ++sent;
            } catch (...) {
                // A photo that fails is skipped; the count says how many went,
                // and one that may have gone is told apart.
                if (uncertainWrite(std::current_exception()))
                    uncertain = std::current_exception();
            }
        }
        // Comes after the loop, so the listing does not go online before each photo has been
        // tried.
        if (publish) {
            if (self)
                self->m_progressLabel->setText(u"Publication sur Tavikplace…"_s);
            QJsonObject visible;
            visible.insert(u"visibleSurTavik"_s, true);
            const QString path = u"/event/espaces/"_s + pathSegment(id);
            co_await apiClient().put(path, visible);
        }
    } catch (...) {
        // Kept instead of handled here, so that the check for a closed page below serves success
        // and failure alike.
        failure = std::current_exception();
    }
    // If the page was destroyed, or taken out of the navigator, during the requests, there is
    // nothing left to update or close and no message is shown. Past this point the page exists and
    // no further wait follows, so members can be used directly.
    if (!self || !Navigator::instance() || !Navigator::instance()->contains(self))
        co_return;
    _setBusy(false);
    if (!failure) {
        const QString published = u"Annonce publiée sur Tavikplace (%1 photo(s))"_s.arg(sent);
        // A photo that plainly failed only lowers the count: with five photos and one refused, the
        // text says 4. A photo whose answer was lost adds its own message and turns the notice
        // into a warning.
        if (publish && uncertain)
            showSnackBar(published + u" — "_s + userMessage(uncertain), SnackKind::Warning);
        else if (publish)
            showSnackBar(published, SnackKind::Success);
        else
            showSnackBar(
                u"Annonce enregistrée hors ligne : publiez-la depuis sa fiche quand vous êtes prêt."_s,
                SnackKind::Neutral);
        Navigator::instance()->close(this, true);
        co_return;
    }
    const QString text = userMessage(failure);
    // Sending the form again would create the listing twice once it exists.
    if (!exists) {
        // The creation request itself threw, so the page stays open with all its input and shows
        // the reason.
        _setError(text);
        co_return;
    }
    // Photo errors are caught inside the loop, so what arrives here is mostly an answer without an
    // id or a refused publication.
    showSnackBar(u"Annonce enregistrée mais pas encore publiée : "_s + text, SnackKind::Warning,
                 std::chrono::seconds(6));
    // Closes with the same result as a full success, because the listing has been created in both
    // cases.
    Navigator::instance()->close(this, true);
}
