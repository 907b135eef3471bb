#pragma once

#include "platform/scanner/code_scanner.h"

#include <QElapsedTimer>

class KeyboardWedge;
class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// The desktop's scanner: frames of the rear camera (else the first one)
// through QtMultimedia, decoded a few times a second, and a hand-held USB
// scanner typing its codes. Without a camera the start fails with the
// platform's message while the USB scanner keeps working.
class CameraScanner : public CodeScanner {
    Q_OBJECT
public:
    explicit CameraScanner(QObject* parent = nullptr);
    ~CameraScanner() override;

    void start() override;
    void stop() override;
    void toggleTorch() override;
    bool torchOn() const override { return m_torch; }
    bool isRunning() const override { return m_running; }
    void switchCamera() override;

private:
    void onFrame(const QVideoFrame& frame);

    KeyboardWedge* m_wedge;
    QCamera* m_camera = nullptr;
    QMediaCaptureSession* m_session = nullptr;
    QVideoSink* m_sink = nullptr;
    QElapsedTimer m_sinceDecode;
    bool m_running = false;
    bool m_torch = false;
};
