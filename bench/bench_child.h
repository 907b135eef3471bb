#pragma once

// Each kind of work of a benchmark runs in a child process of its own, so that
// its peak memory is its own: the child prints "<median ms> <peak KB> <bytes>".

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>

namespace bench {

inline double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline long peakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What a child prints, once its runs are done.
inline void reportChild(double medianMs, long long bytes) {
    std::printf("%.3f %ld %lld\n", medianMs, peakKb(), bytes);
}

// Times `make` over `warm` runs that warm the caches and `runs` that count,
// then prints the median, the peak memory and the size of what it made.
inline int timeChild(int runs, int warm, const std::function<QByteArray()>& make) {
    QList<double> times;
    qsizetype size = 0;
    for (int i = 0; i < runs + warm; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray made = make();
        if (i >= warm)
            times.append(timer.nsecsElapsed() / 1e6);
        size = made.size();
    }
    reportChild(median(times), size);
    return 0;
}

struct Result {
    double ms = 0;
    long peakKb = 0;
    long long bytes = 0;
};

// Runs this program again as "--child <kind> <runs>" and reads what it printed.
inline Result runChild(const QString& kind, int runs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), kind, QString::number(runs)});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "the %s run failed\n", qPrintable(kind));
        std::exit(2);
    }
    const QStringList parts = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char(' '));
    return {parts.value(0).toDouble(), parts.value(1).toLong(), parts.value(2).toLongLong()};
}

} // namespace bench
