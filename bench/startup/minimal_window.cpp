// The yardstick for korvane's start-up: a plain Qt Widgets program that opens
// one empty window of korvane's size, prints a line at its first frame (and its
// peak memory up to it, as korvane does) and ends.
// With --text the window shows one line of text, which adds the font set-up
// that any application's first text pays.
#include "peak_memory.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            const long peakKb = peakMemoryKb();
            std::puts("first frame");
            std::fflush(stdout);
            std::fprintf(stderr, "mémoire max. %ld Ko\n", peakKb);
            QMetaObject::invokeMethod(static_cast<QWidget*>(watched), &QWidget::close, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.setGeometry(10, 10, 1280, 720);
    if (QCoreApplication::arguments().contains(QStringLiteral("--text")))
        (new QVBoxLayout(&window))->addWidget(new QLabel(QStringLiteral("Tavik Event")));
    FirstFrame watcher;
    window.installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}
