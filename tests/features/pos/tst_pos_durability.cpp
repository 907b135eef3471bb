#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString kCaisse = u"c1"_s;

// The child: records sales into the store at `path` until it is killed, and
// says each one on its own line once it is acknowledged.
int recordUntilKilled(const QString& path, const QString& prefix) {
    testenv::installMemoryPlatform();
    platform::setPreferences(std::make_unique<SqlitePreferenceStore>(path));
    for (int i = 0;; ++i) {
        const QString id = prefix + u"-"_s + QString::number(i);
        pos_models::ajouterVente(kCaisse, pos_fixtures::vente(id));
        std::printf("%s\n", qPrintable(id));
        std::fflush(stdout);
    }
}

} // namespace

class TstPosDurability : public QObject {
    Q_OBJECT

private slots:
    // Twenty times a process recording sales in a loop is killed with -9 at a
    // random moment: every sale it said was recorded is there and readable, and
    // the list takes the next process's sales.
    void killedWhileRecording() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"prefs.sqlite"_s);
        QSet<QString> acknowledged;
        // A killed child leaves its temporary files behind: they go in this folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TMPDIR"_s, dir.path());
        for (int round = 0; round < 20; ++round) {
            QProcess child;
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {u"--record-until-killed"_s, path, u"r"_s + QString::number(round)});
            QVERIFY(child.waitForStarted());
            // Killed after a random count of acknowledged sales, at whatever point
            // of the next one's write it has reached by then.
            const int acknowledgedBeforeKill = QRandomGenerator::global()->bounded(2, 8);
            QByteArray out;
            QVERIFY(testenv::waitFor([&] {
                out += child.readAllStandardOutput();
                return out.count('\n') >= acknowledgedBeforeKill;
            }));
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished());
            out += child.readAllStandardOutput();
            // A line cut short was not acknowledged.
            const QList<QByteArray> lines = out.left(out.lastIndexOf('\n')).split('\n');
            for (const QByteArray& line : lines)
                acknowledged.insert(QString::fromUtf8(line));

            platform::setPreferences(std::make_unique<SqlitePreferenceStore>(path));
            QSet<QString> stored;
            for (const Vente& v : pos_models::loadVentesCaisse(kCaisse))
                stored.insert(v.id);
            platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
            QVERIFY2(stored.contains(acknowledged),
                     qPrintable(u"round %1: %2 acknowledged, %3 stored"_s.arg(round)
                                    .arg(acknowledged.size())
                                    .arg(stored.size())));
        }
        QVERIFY(acknowledged.size() > 20);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"--record-until-killed"_s)
        return recordUntilKilled(args[2], args[3]);
    testenv::installMemoryPlatform();
    TstPosDurability test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pos_durability.moc"
