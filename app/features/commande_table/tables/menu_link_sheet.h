#pragma once

#include "ui/kit/sheet_scaffold.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// A menu link's sheet: its QR code, the link with a copy button, "Partager"
// (WhatsApp's click-to-chat with a text carrying the link) and "Télécharger
// le QR" (the poster, offered under its file name). Neither action reports a
// failure and the sheet stays open.
//
// Object names: "qrImage", "lien", "copier", "partager", "telechargerQr".
class MenuLinkSheet : public SheetScaffold {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString hint;
        QString url;
        QString shareText;
        QString fileName;
    };
    explicit MenuLinkSheet(Content content, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    // Builds the poster and offers to save it.
    QCoro::Task<> _download();

protected:
    virtual QCoro::Task<QByteArray> poster() const = 0;

private:
    Content m_content;
};
