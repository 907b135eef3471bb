/*
 * Builds a one-field form over ReglagesPage and supplies only what differs: a read that fetches
 * the record, a fill that puts its link in the field, and a send that writes the field back. The
 * constructor lays out the form first and starts the load last. The base class handles the loading
 * state, errors, retry and closing after a save.
 */
#include "features/commande_table/reglages/menu_vitrine_screen.h"

#include "features/commande_table/menu_providers.h"
#include "features/commande_table/reglages/reglages_icons.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

MenuVitrineScreen::MenuVitrineScreen(QString espaceId, QWidget* parent)
    : ReglagesPage(std::move(espaceId), u"Vidéo de présentation"_s, parent),
      m_lien(iconLineEdit(u"videoUrl"_s, reglages::icon::videocam)) {
    setObjectName(u"MenuVitrineScreen"_s);
    QVBoxLayout* column = page()->column();
    QLabel* intro = textLabel(u"Ajoutez une vidéo en en-tête de votre lien de commande, pour donner envie."_s,
                              TextStyle::BodyMuted);
    column->addWidget(intro);
    m_lien->setPlaceholderText(u"https://youtube.com/watch?v=…  ou  https://tiktok.com/@nom/video/123…"_s);
    m_lien->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    column->addWidget(new CaptionedField(u"Lien YouTube ou TikTok"_s, m_lien));

    auto* info = new QFrame;
    info->setObjectName(u"aide"_s);
    info->setProperty("tone", u"info"_s);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 10, 12, 10);
    infoRow->setSpacing(10);
    infoRow->addWidget(new IconLabel(reglages::icon::info, 18, &AppColorsData::info, info), 0, Qt::AlignTop);
    infoRow->addWidget(textLabel(u"Collez le lien de la vidéo (page de la vidéo). Laissez vide pour retirer "
                                 "la vidéo."_s,
                                 TextStyle::BodyMedium, info),
                       1);
    column->addWidget(info);
    addSaveButton();
    connect(saveButton(), &QPushButton::clicked, this, [this] { _save(); });

    // Comes after the field exists, because the fill writes into it. The id is copied into the
    // read, which the base keeps and may run again on a retry.
    loadRecord(
        [id = this->espaceId()]() -> QCoro::Task<QJsonObject> {
            MenuApi api = providers().read(menuApiProvider);
            co_return co_await api.vitrineConfig(id);
        },
        [this](const QJsonObject& record) {
            // A missing, null or non-text value leaves the field empty, which looks the same as no
            // video set.
            const QJsonValue url = record.value(u"videoUrl"_s);
            m_lien->setText(url.isString() ? url.toString() : QString());
        });
}

// The text is read and trimmed here, at the click, so typing during the request doesn't change
// what is sent. An empty field is sent as an empty link.
QCoro::Task<bool> MenuVitrineScreen::_save() {
    return runSave(
        [id = espaceId(), url = m_lien->text().trimmed()]() -> QCoro::Task<> {
            MenuApi api = providers().read(menuApiProvider);
            co_await api.setVitrineConfig(id, url);
        },
        u"Vidéo enregistrée"_s);
}
