#pragma once

#include "platform/image_picker.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class AsyncStateView;
class BusyButton;
class PageScaffold;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// One customer dispute: its summary, the thread of messages with their
// attachments, then the reply composer while it is open, else the decision.
// Object names: "resume", "message" (property "mine"), "piece" (attachments,
// property "url"), "composer" with "reponse", "compteur", "photos", "envoyer",
// chips "photo" with "retirer"; "cloture".
class DisputeDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit DisputeDetailScreen(QString id, QWidget* parent = nullptr);

    static constexpr int kMaxPhotos = 4;

    const std::optional<QJsonObject>& dispute() const { return m_dispute; }
    AsyncStateView* states() const;
    const QList<PickedImage>& photos() const { return m_photos; }
    bool sending() const { return m_sending; }

    QCoro::Task<> _load();
    QCoro::Task<> _pick();
    QCoro::Task<> _send();

private:
    void redraw();
    void redrawPhotos();
    void updateButtons();

    QString m_id;
    PageScaffold* m_page;
    QWidget* m_summary;
    QWidget* m_messages;
    QWidget* m_composer;
    QWidget* m_closed;
    QPlainTextEdit* m_reply;
    QLabel* m_counter;
    QWidget* m_photoChips;
    QPushButton* m_pickButton;
    BusyButton* m_send;
    QList<PickedImage> m_photos;
    std::optional<QJsonObject> m_dispute;
    bool m_sending = false;
};
