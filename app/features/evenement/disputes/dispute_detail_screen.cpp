/*
 * Shows one dispute with its summary and messages, then either a reply composer or the closing
 * decision. The constructor builds the fixed frame and starts _load(), which stores the answer in
 * m_dispute and lets redraw() rebuild the changing parts from it. _pick() and _send() share
 * m_photos and m_sending, and a sent reply is followed by another _load(), so the new message
 * comes from the server's copy. The coroutines can outlast the widget: each holds a QPointer to it
 * and tests that after an await, before touching a member.
 */
#include "features/evenement/disputes/dispute_detail_screen.h"

#include "core/format/bidi_text.h"
#include "features/espaces/screens/photo_view.h"
#include "features/evenement/disputes/dispute_api.h"
#include "features/evenement/event_icons.h"
#include "features/evenement/screens/event_widgets.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace event_widgets;

namespace {

// The counter's starting text "0/4000" repeats this number, so the two change together.
constexpr int kMaxReply = 4000;

// Goes through QVariant so that a number becomes its digits (12 gives "12"), where
// QJsonValue::toString() would give an empty string. An absent key gives an empty string.
QString text(const QJsonObject& o, const QString& key) {
    return o.value(key).toVariant().toString();
}

QLabel* wrapped(QLabel* label) {
    label->setWordWrap(true);
    return label;
}

// Removes every widget and layout item of `host`'s layout.
QVBoxLayout* emptied(QWidget* host) {
    // The cast relies on the host having a QVBoxLayout, which the constructor installs on
    // m_summary, m_messages and m_closed. Do not pass a widget with another layout or none.
    auto* layout = static_cast<QVBoxLayout*>(host->layout());
    event_widgets::clearLayout(layout);
    return layout;
}

QWidget* pill(const QJsonObject& d) {
    const Tint tint = role(dispute_api::statusColour(text(d, u"status"_s)));
    auto* box = new TintedBox(tint, 0.15, 0.0);
    box->setObjectName(u"statut"_s);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 3, 10, 3);
    layout->addWidget(colourLabel(text(d, u"statusLabel"_s), tint, 12, true));
    return box;
}

QWidget* attachment(const QString& url) {
    QWidget* tile;
    // The extension is looked for anywhere in the lower-cased address, so "devis.PDF?v=2" is still
    // taken for a PDF. Everything else is shown as a photo.
    if (url.toLower().contains(u".pdf"_s)) {
        auto* pdf = new QToolButton;
        pdf->setAutoRaise(true);
        pdf->setIcon(materialQIcon(event_icons::pictureAsPdf, AppColors::of(pdf).error, 32));
        pdf->setIconSize(QSize(32, 32));
        // The address is captured by copy, because the click comes after this function and its
        // reference argument are gone.
        QObject::connect(pdf, &QToolButton::clicked, pdf,
                         [url] { platform::urlLauncher().openUrl(QUrl(url)); });
        tile = pdf;
    } else {
        auto* photo = new PhotoView(url, PhotoView::Fit::Cover, 8);
        QObject::connect(photo, &PhotoView::tapped, photo,
                         [url] { platform::urlLauncher().openUrl(QUrl(url)); });
        tile = photo;
    }
    tile->setObjectName(u"piece"_s);
    tile->setProperty("url", url);
    tile->setFixedSize(72, 60);
    tile->setCursor(Qt::PointingHandCursor);
    return tile;
}

QWidget* bubble(const QJsonObject& m) {
    const bool mine = m.value(u"mine"_s).toBool();
    const bool guest = text(m, u"author"_s) == u"guest";
    // "mine" is tested first and wins over the author. An author who is neither the host nor
    // "guest" gets the neutral card colour.
    auto* box = mine    ? new TintedBox(role(&AppColorsData::gold), 0.12, 0.0)
                : guest ? new TintedBox(role(&AppColorsData::info), 0.10, 0.0)
                        : new TintedBox(role(&AppColorsData::card), 1.0, 0.0);
    box->setObjectName(u"message"_s);
    box->setProperty("mine", mine);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    layout->addWidget(wrapped(colourLabel(isolated(text(m, u"authorName"_s)) + u" · "_s +
                                              disputes_screen::_fmt(m.value(u"createdAt"_s)),
                                          role(&AppColorsData::textMuted), 12)));
    QLabel* body = wrapped(colourLabel(text(m, u"body"_s), role(&AppColorsData::textPrimary), 14));
    body->setObjectName(u"corps"_s);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(body);
    // Created at the first usable file, so a message without attachments gets no empty row.
    QWidget* files = nullptr;
    for (const QJsonValue& file : m.value(u"files"_s).toArray()) {
        const QJsonValue url = file.toObject().value(u"url"_s);
        // Skips entries without a usable address. An entry that is not an object ends here too,
        // since toObject() makes it empty.
        if (!url.isString() || url.toString().isEmpty())
            continue;
        if (!files) {
            files = new QWidget;
            new FlowLayout(files, 6);
            files->layout()->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(files);
        }
        files->layout()->addWidget(attachment(url.toString()));
    }
    auto* row = new QWidget;
    auto* offset = new QHBoxLayout(row);
    // Margins run left, top, right, bottom: the host's own bubbles are indented by 32 on the left,
    // the others by 32 on the right.
    offset->setContentsMargins(mine ? 32 : 0, 0, mine ? 0 : 32, 0);
    offset->addWidget(box);
    return row;
}

} // namespace

// The widgets made without a parent in the initialiser list get one when the layouts below take
// them in.
DisputeDetailScreen::DisputeDetailScreen(QString id, QWidget* parent)
    : QWidget(parent), m_id(std::move(id)), m_page(new PageScaffold(this, u"Litige"_s, {.states = true})),
      m_summary(new QWidget), m_messages(new QWidget),
      m_composer(new TintedBox(role(&AppColorsData::border), 0, 1)),
      m_closed(new TintedBox(role(&AppColorsData::card), 1.0, 0.0)), m_reply(new QPlainTextEdit),
      m_counter(colourLabel(u"0/4000"_s, role(&AppColorsData::textMuted), 12)), m_photoChips(new QWidget),
      m_pickButton(new QPushButton), m_send(new BusyButton(u"Envoyer"_s, u"envoyer"_s, QIcon())) {
    // Offline, "Réessayer" reads again; "Actualiser" does in every case.
    m_page->states()->setRetry(AsyncStateView::Retry::WhenUnanswered);
    // _load() does not switch to the loading view itself, so a retry does it first. The refresh
    // action's callback only calls _load(), leaving the present view up until the answer arrives.
    connect(m_page->states(), &AsyncStateView::retry, this, [this] {
        m_page->states()->showLoading();
        _load();
    });
    m_page->appBar()->addAction(refreshButton(this, [this] { _load(); }));

    QVBoxLayout* column = m_page->column();
    // The layout must exist before the first redraw(), since emptied() fetches it from the widget.
    new QVBoxLayout(m_summary);
    m_summary->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_summary);
    column->addWidget(textLabel(u"Échanges"_s, TextStyle::TitleSmall));
    auto* messages = new QVBoxLayout(m_messages);
    messages->setContentsMargins(0, 0, 0, 0);
    messages->setSpacing(8);
    column->addWidget(m_messages);

    m_composer->setObjectName(u"composer"_s);
    auto* composer = new QVBoxLayout(m_composer);
    composer->setContentsMargins(14, 12, 14, 12);
    composer->addWidget(textLabel(u"Votre réponse"_s, TextStyle::TitleSmall));
    composer->addWidget(wrapped(
        textLabel(u"Visible par le client et l’équipe Tavik. Restez factuel ; joignez des photos si utile."_s,
                  TextStyle::BodyMuted)));
    m_reply->setObjectName(u"reponse"_s);
    m_reply->setPlaceholderText(u"Votre version des faits, la solution proposée…"_s);
    setVisibleLines(m_reply, 3, 8);
    composer->addWidget(m_reply);
    m_counter->setObjectName(u"compteur"_s);
    composer->addWidget(m_counter, 0, Qt::AlignRight);
    limitLength(m_reply, kMaxReply, m_counter);
    new FlowLayout(m_photoChips, 6);
    m_photoChips->layout()->setContentsMargins(0, 0, 0, 0);
    composer->addWidget(m_photoChips);
    auto* actions = new QHBoxLayout;
    m_pickButton->setObjectName(u"photos"_s);
    m_pickButton->setProperty("variant", u"outlined"_s);
    m_pickButton->setIcon(materialQIcon(event_icons::addPhoto, AppColors::of(this).gold, 18));
    connect(m_pickButton, &QPushButton::clicked, this, [this] { _pick(); });
    actions->addWidget(m_pickButton);
    actions->addStretch(1);
    m_send->setLabel(u"Envoyer"_s, materialQIcon(event_icons::send, Qt::white, 18));
    connect(m_send, &QPushButton::clicked, this, [this] { _send(); });
    actions->addWidget(m_send);
    composer->addLayout(actions);
    column->addWidget(m_composer);

    m_closed->setObjectName(u"cloture"_s);
    new QVBoxLayout(m_closed);
    m_closed->layout()->setContentsMargins(14, 12, 14, 12);
    column->addWidget(m_closed);
    column->addStretch(1);

    // With no photo chosen yet, this hides the chip row and gives the pick button its first text,
    // "Photos (0/4)".
    redrawPhotos();
    m_page->states()->showLoading();
    // The task is not awaited: _load() catches its own failures and shows them on the page.
    _load();
}

AsyncStateView* DisputeDetailScreen::states() const {
    return m_page->states();
}

QCoro::Task<> DisputeDetailScreen::_load() {
    QPointer<DisputeDetailScreen> self(this);
    try {
        // Read into a local first. Assigning straight to m_dispute would write into a destroyed
        // object if the screen closed during the await. A failed read also leaves the earlier
        // dispute in place.
        QJsonObject dispute = co_await dispute_api::lire(m_id);
        if (!self)
            co_return;
        m_dispute = std::move(dispute);
        redraw();
        m_page->states()->showContent();
    } catch (...) {
        if (!self)
            co_return;
        m_page->states()->showFailure(dispute_api::failureText(std::current_exception()),
                                      std::current_exception());
    }
}

// Needs m_dispute to hold a value, so _load() assigns it before calling. The composer is only
// recoloured and shown or hidden, never emptied: a refresh in the middle of writing keeps the text
// and the chosen photos.
void DisputeDetailScreen::redraw() {
    const QJsonObject& d = *m_dispute;
    const QString number = text(d, u"number"_s);
    m_page->appBar()->setTitle(number.isEmpty() ? u"Litige"_s : number);
    const bool expected = d.value(u"replyExpected"_s).toBool();
    const bool overdue = d.value(u"overdue"_s).toBool();

    QVBoxLayout* summary = emptied(m_summary);
    auto* card = new TintedBox(role(&AppColorsData::card), 1.0, 0.0);
    card->setObjectName(u"resume"_s);
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 12, 14, 12);
    lines->setSpacing(6);
    lines->addWidget(pill(d), 0, Qt::AlignLeft);
    lines->addWidget(
        wrapped(colourLabel(text(d, u"categoryLabel"_s), role(&AppColorsData::textPrimary), 15, true)));
    QString demande = u"Demande du client : "_s + text(d, u"desiredOutcomeLabel"_s);
    const QJsonValue claimed = d.value(u"amountClaimed"_s);
    // Tested before amount(), which would turn a missing claim into 0. A claim that really is 0 is
    // still shown.
    if (!claimed.isUndefined() && !claimed.isNull())
        demande += u" ("_s + disputes_screen::amount(claimed) + u")"_s;
    QLabel* request = wrapped(colourLabel(demande, role(&AppColorsData::textPrimary), 14));
    request->setObjectName(u"demande"_s);
    lines->addWidget(request);
    if (d.value(u"booking"_s).isObject()) {
        const QJsonObject b = d.value(u"booking"_s).toObject();
        QString when =
            isolated(text(b, u"guestName"_s)) + u" · "_s + disputes_screen::_fmt(b.value(u"start"_s), false);
        // The raw JSON values are compared: when both are the same, a single date is shown without
        // an arrow.
        if (b.value(u"end"_s) != b.value(u"start"_s))
            when += u" → "_s + disputes_screen::_fmt(b.value(u"end"_s), false);
        when += u" · "_s + text(b, u"guests"_s) + u" invité(s)"_s;
        QLabel* booking = wrapped(
            colourLabel(isolated(text(b, u"title"_s)) + u" · réservation "_s + isolated(text(b, u"ref"_s)),
                        role(&AppColorsData::textMuted), 13));
        booking->setObjectName(u"reservation"_s);
        lines->addWidget(booking);
        QLabel* dates = wrapped(colourLabel(when, role(&AppColorsData::textMuted), 13));
        dates->setObjectName(u"dates"_s);
        lines->addWidget(dates);
    }
    // The overdue flag counts only while a reply is expected; otherwise neither the deadline nor
    // the warning appears.
    if (expected) {
        QLabel* late = wrapped(colourLabel(overdue ? u"⏰ Délai de réponse dépassé"_s
                                                   : u"Votre réponse est attendue avant le "_s +
                                                         disputes_screen::_fmt(d.value(u"respondBy"_s)),
                                           role(&AppColorsData::warning), 14, true));
        late->setObjectName(u"delai"_s);
        lines->addWidget(late);
    }
    lines->addWidget(wrapped(colourLabel(u"L’équipe Tavik décide après avoir entendu les deux parties."_s,
                                         role(&AppColorsData::textMuted), 12)));
    summary->addWidget(card);

    QVBoxLayout* messages = emptied(m_messages);
    for (const QJsonValue& m : d.value(u"messages"_s).toArray())
        messages->addWidget(bubble(m.toObject()));

    // A missing flag, or one that is not a boolean, reads as false and shows the dispute as
    // closed.
    const bool open = d.value(u"open"_s).toBool();
    m_composer->setVisible(open);
    // The cast depends on the constructor having created m_composer as a TintedBox.
    static_cast<TintedBox*>(m_composer)
        ->setTint(role(expected ? &AppColorsData::warning : &AppColorsData::border));
    m_composer->update();
    m_closed->setVisible(!open);
    // Emptied before the test on open, so no decision from an earlier read stays behind in the
    // box.
    QVBoxLayout* closed = emptied(m_closed);
    if (!open) {
        closed->addWidget(colourLabel(u"Litige clôturé"_s, role(&AppColorsData::textPrimary), 15, true));
        const QJsonValue resolution = d.value(u"resolutionLabel"_s);
        // The refund is part of the decision line and appears only along with a resolution. The
        // note below does not depend on either.
        if (!resolution.isUndefined() && !resolution.isNull()) {
            QString decision = u"Décision : "_s + resolution.toVariant().toString();
            const QJsonValue refund = d.value(u"refundAmount"_s);
            if (!refund.isUndefined() && !refund.isNull())
                decision += u" · "_s + disputes_screen::amount(refund) + u" remboursés au client"_s;
            QLabel* label = wrapped(colourLabel(decision, role(&AppColorsData::textPrimary), 14));
            label->setObjectName(u"decision"_s);
            closed->addWidget(label);
        }
        const QString note = text(d, u"resolutionNote"_s);
        if (!note.isEmpty())
            closed->addWidget(wrapped(colourLabel(note, role(&AppColorsData::textMuted), 13)));
    }
    updateButtons();
}

// Every chip is rebuilt after a change because each remove button holds its photo's index. With
// photos 0, 1 and 2, removing 1 turns the former 2 into 1, and its old button would point past the
// end.
void DisputeDetailScreen::redrawPhotos() {
    auto* layout = m_photoChips->layout();
    event_widgets::clearLayout(layout);
    for (qsizetype i = 0; i < m_photos.size(); ++i) {
        auto* chip = new TintedBox(role(&AppColorsData::gold), 0.12, 0.4);
        chip->setObjectName(u"photo"_s);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 2, 4, 2);
        QLabel* name =
            colourLabel(QFileInfo(m_photos[i].path).fileName(), role(&AppColorsData::textPrimary), 12);
        name->setObjectName(u"nom"_s);
        row->addWidget(name);
        auto* remove = new QToolButton;
        remove->setObjectName(u"retirer"_s);
        remove->setAutoRaise(true);
        remove->setToolTip(u"Retirer"_s);
        remove->setIcon(materialQIcon(event_icons::close, AppColors::of(this).textMuted, 14));
        connect(remove, &QToolButton::clicked, this, [this, i] {
            // During a send the photos have already been encoded into the request, so removing one
            // would change the screen but not the message. The range test stops a click from an
            // outdated chip.
            if (m_sending || i >= m_photos.size())
                return;
            m_photos.removeAt(i);
            // Called last, once the index has been used, because it clears the layout that holds
            // the clicked button.
            redrawPhotos();
        });
        row->addWidget(remove);
        layout->addWidget(chip);
    }
    m_photoChips->setVisible(!m_photos.isEmpty());
    updateButtons();
}

// The send button follows m_sending only. A text that is too short does not disable it; _send()
// ignores the click instead.
void DisputeDetailScreen::updateButtons() {
    // The 4 is written into the text, apart from kMaxPhotos: change both together.
    m_pickButton->setText(u"Photos ("_s + QString::number(m_photos.size()) + u"/4)"_s);
    m_pickButton->setEnabled(!m_sending && m_photos.size() < kMaxPhotos);
    m_send->setBusy(m_sending);
}

QCoro::Task<> DisputeDetailScreen::_pick() {
    // The picker is offered only the places left: with a limit of 4 and 3 photos chosen, room is
    // 1.
    const int room = kMaxPhotos - int(m_photos.size());
    if (room <= 0 || m_sending)
        co_return;
    QPointer<DisputeDetailScreen> self(this);
    QList<PickedImage> picked;
    try {
        ImagePickOptions options;
        options.jpegQuality = 70;
        options.maxWidth = 1600;
        options.maxHeight = 1600;
        options.maxCount = room;
        // Held in a local so that the picker lives until its await has finished.
        const std::unique_ptr<ImagePicker> picker = platform::newImagePicker();
        picked = co_await picker->pickMany(options);
    } catch (...) {
        if (self)
            showSnackBar(dispute_api::failureLine(u"Erreur"_s, std::current_exception()), SnackKind::Error);
        co_return;
    }
    if (!self)
        co_return;
    // Counted again because m_photos may have changed while the picker was open. Two pickers
    // opened with 2 of 4 places free may each return 2, and the second then adds none. The max()
    // matters: mid() takes a negative length as "all the rest".
    const int left = kMaxPhotos - int(m_photos.size());
    m_photos.append(picked.mid(0, std::max(0, left)));
    redrawPhotos();
}

QCoro::Task<> DisputeDetailScreen::_send() {
    const QString body = m_reply->toPlainText().trimmed();
    // A reply of fewer than two characters after trimming is ignored, even with photos attached.
    // m_sending turns away a second click while the first request is still running.
    if (body.size() < 2 || m_sending)
        co_return;
    QPointer<DisputeDetailScreen> self(this);
    // Set before the first await, so that no other click can get in between.
    m_sending = true;
    updateButtons();
    try {
        QStringList files;
        for (const PickedImage& photo : std::as_const(m_photos))
            files << dispute_api::dataUrl(photo.bytes);
        co_await dispute_api::repondre(m_id, body, files);
        if (self) {
            // Cleared only once the post has succeeded. After a failure the text and photos are
            // still there for another try.
            m_reply->clear();
            m_photos.clear();
            redrawPhotos();
            // _load() shows its own failure on the page rather than throwing, so a failed reload
            // still ends with the reply reported as sent.
            co_await _load();
        }
        // Tested again, as the screen may have closed during the reload.
        if (self)
            showSnackBar(u"Réponse envoyée à l’équipe Tavik et au client."_s, SnackKind::Success);
    } catch (...) {
        if (self)
            showSnackBar(dispute_api::failureLine(u"Erreur"_s, std::current_exception()), SnackKind::Error);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, since the catch does not rethrow. The buttons stay
    // busy through the reload as well, because the redraws it causes also read m_sending.
    m_sending = false;
    updateButtons();
}
