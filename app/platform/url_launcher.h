#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// Opens URLs in an external application (browser, WhatsApp, telephone).
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // A link that came from outside (the backend, a scanned code): opened only
    // when it is an http or https address with a host. False when refused or
    // when nothing could open it.
    bool openUrl(const QUrl& url);
    // A link the application built itself (tel:, WhatsApp's click-to-chat).
    // False when nothing could open it.
    bool openBuiltUrl(const QUrl& url) { return launch(url); }

    static bool isWebUrl(const QUrl& url);

protected:
    virtual bool launch(const QUrl& url) = 0;
};

// Records what would have been opened; for tests.
class RecordingUrlLauncher : public UrlLauncher {
public:
    QList<QUrl> opened;
    // Answer as a machine on which nothing can open the link.
    bool unavailable = false;

protected:
    bool launch(const QUrl& url) override;
};

// WhatsApp's click-to-chat link: the number as the path, a "+" kept ("/" alone
// without one), and the text, percent-encoded as one component, as "text".
QUrl whatsAppUrl(const QString& text, const QString& phone = {});

// A telephone link; only digits and a leading "+" of `phone` are kept.
QUrl telUrl(const QString& phone);
