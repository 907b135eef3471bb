#pragma once

// Each kind of work of a benchmark runs in a child process of its own, so that
// its peak memory is its own: the child prints "<median ms> <peak KB> <bytes>".
// A PDF benchmark is the whole program of documentMain, given its two sides.

#include "ui/documents/document_fonts.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sched.h>
#include <sys/resource.h>
#include <vector>

namespace bench {

// `length` characters of words, accents and an emoji among them, as a hostile or
// broken import leaves a name.
inline QString hugeText(qsizetype length) {
    const QString words = QStringLiteral("Mariage Koné & Traoré à l'hôtel Ivoire 🎉 ");
    QString text;
    text.reserve(length + words.size());
    while (text.size() < length)
        text += words;
    text.truncate(length);
    return text;
}

template <typename Values> typename Values::value_type median(Values values) {
    if (values.empty())
        return {};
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

// The processors this program may run on (one at least).
inline std::vector<int> processors() {
    std::vector<int> out;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                out.push_back(cpu);
    if (out.empty())
        out.push_back(0);
    return out;
}

// Starts `process` on processor `cpu` alone: the processors of a shared machine
// run at speeds up to a third apart, so the two sides of a comparison share one.
inline void runOn(QProcess& process, int cpu) {
    process.setChildProcessModifier([cpu] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
    });
}

// Runs this program again as "--child <kind> <runs>" on processor `cpu` and
// reads what it printed.
inline Result runChild(const QString& kind, int runs, int cpu) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    runOn(process, cpu);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), kind, QString::number(runs)});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "the %s run failed\n", qPrintable(kind));
        std::exit(2);
    }
    const QStringList parts = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char(' '));
    return {parts.value(0).toDouble(), parts.value(1).toLong(), parts.value(2).toLongLong()};
}

// The bare side of a document benchmark: what `draw` paints with a plain
// painter on a PDF writer of pages of `size`, `margin` points all round; `k`
// is the writer's units in a point.
inline QByteArray barePdf(const QPageSize& size, qreal margin,
                          const std::function<void(QPdfWriter& writer, QPainter& painter, qreal k)>& draw) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(size);
        writer.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
        QPainter painter(&writer);
        draw(writer, painter, writer.resolution() / 72.0);
    }
    return buffer.data();
}

// A document made by the application against a bare QPdfWriter drawing the
// same texts, and how its two lines of figures name them.
struct Document {
    QString title;    // what is made, at the head of the first line
    const char* kind; // the application's side, as a child's kind and in the memory line
    const char* bare; // what the bare writer draws
    // Loaded by every child before anything is made.
    QList<DocFace> faces{DocFace::NotoBold, DocFace::NotoRegular, DocFace::NotoItalic};
    int runs = 50;          // when the command line gives none
    int warm = 3;           // runs that warm the font caches before those that count
    int decimals = 2;       // of the times shown
    bool aboveFonts = true; // the memory line also gives each side's peak above the fonts' floor
};

// What a child makes, once its fonts are loaded and its data set up.
struct Makers {
    std::function<QByteArray()> app;
    std::function<QByteArray()> bare;
};

// The program: as "--child <kind> <runs>" one side, or "fonts", which only
// loads the fonts and sets up the data: the floor both sides stand on. Else
// the three children, then the figures over `runs` (the first argument).
constexpr int kRounds = 5;

inline int documentMain(int argc, char** argv, const Document& doc, const std::function<Makers()>& setUp) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--child")) {
        document_fonts::require(doc.faces);
        const Makers makers = setUp();
        std::function<QByteArray()> make = [] { return QByteArray(); }; // "fonts": nothing made
        if (args[2] == QLatin1String(doc.kind))
            make = makers.app;
        else if (args[2] == QLatin1String("bare"))
            make = makers.bare;
        return timeChild(args[3].toInt(), doc.warm, make);
    }
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : doc.runs;

    // Rounds of the two sides one after the other on one processor, each round
    // on the next: the times shown are the medians of the rounds, the ratio the
    // median of the rounds' own.
    const std::vector<int> cpus = processors();
    const Result fonts = runChild(QStringLiteral("fonts"), 0, cpus.front());
    std::vector<double> madeMs, bareMs, ratios;
    Result made, bare;
    for (int round = 0; round < kRounds; ++round) {
        const int cpu = cpus[std::size_t(round) % cpus.size()];
        made = runChild(QString::fromLatin1(doc.kind), runs, cpu);
        bare = runChild(QStringLiteral("bare"), runs, cpu);
        madeMs.push_back(made.ms);
        bareMs.push_back(bare.ms);
        ratios.push_back(made.ms / bare.ms);
    }
    std::printf(
        "%s (median of %d, %d rounds): %.*f ms, %lld bytes; bare QPdfWriter, %s: %.*f ms, %lld bytes; "
        "ratio %.2f (rounds %.2f to %.2f)\n",
        qPrintable(doc.title), runs, kRounds, doc.decimals, median(madeMs), made.bytes, doc.bare,
        doc.decimals, median(bareMs), bare.bytes, median(ratios),
        *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("peak memory: %s %.1f MB, bare %.1f MB, fonts loaded only %.1f MB", doc.kind,
                made.peakKb / 1024.0, bare.peakKb / 1024.0, fonts.peakKb / 1024.0);
    if (doc.aboveFonts)
        std::printf("; above the fonts: %s %.1f MB, bare %.1f MB", doc.kind,
                    (made.peakKb - fonts.peakKb) / 1024.0, (bare.peakKb - fonts.peakKb) / 1024.0);
    std::printf("\n");
    return 0;
}

} // namespace bench
