#pragma once

#include "platform/scanner/code_scanner.h"

// A scanner for tests: detections and start failures are told to it.
class FakeScanner : public CodeScanner {
    Q_OBJECT
public:
    using CodeScanner::CodeScanner;

    void start() override {
        ++starts;
        m_running = true;
        clearStartError();
        if (failWith)
            reportStartError(*failWith);
    }
    void stop() override {
        ++stops;
        m_running = false;
    }
    void toggleTorch() override {
        m_torch = !m_torch;
        emit torchChanged(m_torch);
    }
    bool torchOn() const override { return m_torch; }
    bool isRunning() const override { return m_running; }
    void switchCamera() override { ++switches; }

    // As the camera would report them.
    void detect(const QStringList& codes) { emit detected(codes); }

    int starts = 0;
    int stops = 0;
    int switches = 0;
    // Set: every start fails with this message (none: without one).
    std::optional<std::optional<QString>> failWith;

private:
    bool m_running = false;
    bool m_torch = false;
};
