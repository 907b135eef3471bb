/*
 * Merges two sources of codes into one detected signal: texts typed by a USB scanner pass straight
 * through, while camera frames arrive at the sink, go out as pictures and, at intervals, through
 * the decoder. start() and stop() drive both sources. The camera objects are built by the first
 * start that finds a device and reused by later ones.
 */
#include "platform/scanner/camera_scanner.h"

#include "platform/scanner/frame_decoder.h"
#include "platform/scanner/keyboard_wedge.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// Decoding every frame would take the event loop's whole time.
constexpr qint64 kDecodeEveryMs = 200;

std::optional<QCameraDevice> rearCamera() {
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    for (const QCameraDevice& d : inputs)
        if (d.position() == QCameraDevice::BackFace)
            return d;
    if (inputs.isEmpty())
        return std::nullopt;
    return QMediaDevices::defaultVideoInput();
}

} // namespace

CameraScanner::CameraScanner(QObject* parent) : CodeScanner(parent), m_wedge(new KeyboardWedge(this)) {
    connect(m_wedge, &KeyboardWedge::code, this, [this](const QString& text) { emit detected({text}); });
}

CameraScanner::~CameraScanner() {
    stop();
}

void CameraScanner::start() {
    if (m_running)
        return;
    m_running = true;
    clearStartError();
    // Started before the camera is looked for, so USB codes still arrive when none is found.
    m_wedge->start();
    if (!m_camera) {
        const std::optional<QCameraDevice> device = rearCamera();
        if (!device) {
            // m_running stays true here, so a further start() does nothing until stop() has been
            // called.
            reportStartError(std::nullopt);
            return;
        }
        m_camera = new QCamera(*device, this);
        m_session = new QMediaCaptureSession(this);
        m_sink = new QVideoSink(this);
        m_session->setCamera(m_camera);
        m_session->setVideoSink(m_sink);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &CameraScanner::onFrame);
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& message) {
            reportStartError(message.isEmpty() ? std::nullopt : std::optional(message));
        });
    }
    // Restarted on each start, so the first decode comes at least 200 ms later.
    m_sinceDecode.start();
    m_camera->start();
}

void CameraScanner::stop() {
    if (!m_running)
        return;
    m_running = false;
    m_wedge->stop();
    if (m_camera)
        m_camera->stop();
}

void CameraScanner::toggleTorch() {
    if (!m_camera || !m_camera->isTorchModeSupported(QCamera::TorchOn))
        return;
    m_torch = !m_torch;
    m_camera->setTorchMode(m_torch ? QCamera::TorchOn : QCamera::TorchOff);
    emit torchChanged(m_torch);
}

void CameraScanner::switchCamera() {
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (!m_camera || inputs.size() < 2)
        return;
    // indexOf gives -1 when the current camera is no longer listed, and the step then lands on
    // index 0; with two cameras, index 1 wraps to (1 + 1) % 2 = 0.
    const qsizetype at = inputs.indexOf(m_camera->cameraDevice());
    m_camera->setCameraDevice(inputs[(at + 1) % inputs.size()]);
}

void CameraScanner::onFrame(const QVideoFrame& videoFrame) {
    if (!m_running)
        return;
    const QImage picture = videoFrame.toImage();
    emit frame(picture);
    // The picture has already been emitted for display; 199 ms after the last decode it is not
    // read, at 200 ms it is.
    if (m_sinceDecode.elapsed() < kDecodeEveryMs)
        return;
    m_sinceDecode.restart();
    const QStringList codes = frame_decoder::decode(picture);
    if (!codes.isEmpty())
        emit detected(codes);
}

// The entry data/media.so exports (platform/media_module.cpp).
extern "C" Q_DECL_EXPORT CodeScanner* tavik_media_create_scanner(QObject* parent) {
    return new CameraScanner(parent);
}
