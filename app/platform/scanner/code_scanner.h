#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Reads QR codes for a screen: started and stopped by it, it reports every
// detection as the raw texts of the codes seen, and a failed start with the
// platform's message when there is one.
class CodeScanner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void toggleTorch() = 0;
    virtual bool torchOn() const = 0;
    virtual bool isRunning() const = 0;
    // Moves to the next camera; nothing with one camera or none.
    virtual void switchCamera() {}
    // The error of the last start, when it failed.
    const std::optional<std::optional<QString>>& startError() const { return m_startError; }

signals:
    void detected(const QStringList& codes);
    void startFailed(const std::optional<QString>& message);
    void torchChanged(bool on);
    // A camera picture to show (none from scanners without a camera).
    void frame(const QImage& picture);

protected:
    void reportStartError(std::optional<QString> message) {
        m_startError = message;
        emit startFailed(message);
    }
    void clearStartError() { m_startError.reset(); }

private:
    std::optional<std::optional<QString>> m_startError;
};

namespace platform {

// A new scanner: the desktop's camera with a hand-held USB scanner beside it,
// or what a test installed.
std::unique_ptr<CodeScanner> createScanner(QObject* parent = nullptr);
using ScannerFactory = std::function<std::unique_ptr<CodeScanner>(QObject* parent)>;
// Null puts the desktop's scanner back.
void setScannerFactory(ScannerFactory factory);

} // namespace platform
