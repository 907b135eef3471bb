/*
 * Checks which URLs DesktopUrlLauncher passes on to the desktop, and how telUrl and whatsAppUrl
 * spell their links. One Handler is registered with QDesktopServices before the first test, so an
 * opened URL lands in its list instead of starting a program. The tests share that list, and init
 * empties it before each test and each data row. The opening tests check both the launcher's
 * answer and the list, while the link tests only build URLs and compare their encoded text.
 */
#include "platform/desktop_url_launcher.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrlQuery>

// Catches what the desktop would have opened.
class Handler : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it has to stay a slot
    // named "open" that takes one QUrl.
    void open(const QUrl& url) { urls << url; }
};

class TstUrlLauncher : public QObject {
    Q_OBJECT

    Handler m_handler;

private slots:
    void initTestCase() {
        // The schemes expected to be refused are registered too: if the launcher let one through,
        // it would be recorded here and fail the count, not reach the desktop.
        for (auto s : {"http", "https", "tel", "file", "javascript", "ftp", "mailto", "whatsapp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(s), &m_handler, "open");
    }
    void init() { m_handler.urls.clear(); }

    void outsideUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://tavik.example/billet/abc?x=1" << true;
        QTest::newRow("http") << "http://tavik.example" << true;
        // QUrl lower-cases the scheme as it parses, so this row arrives as https.
        QTest::newRow("upper-case scheme") << "HTTPS://tavik.example/x" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("tel") << "tel:+2250700000000" << false;
        QTest::newRow("whatsapp scheme") << "whatsapp://send?text=x" << false;
        QTest::newRow("ftp") << "ftp://tavik.example/f" << false;
        // Nothing stands between the second and third slash, so the host is empty and "/chemin" is
        // the path.
        QTest::newRow("no host") << "https:///chemin" << false;
        QTest::newRow("relative") << "/billet/abc" << false;
        QTest::newRow("empty") << "" << false;
    }

    void outsideUrl() {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        DesktopUrlLauncher launcher;
        QCOMPARE(launcher.openUrl(QUrl(url)), opened);
        // Catches a launcher that answers false but has opened the URL all the same.
        QCOMPARE(m_handler.urls.size(), opened ? 1 : 0);
    }

    void builtUrlOpens() {
        DesktopUrlLauncher launcher;
        // openUrl refuses tel in the rows above; openBuiltUrl has to accept it.
        QVERIFY(launcher.openBuiltUrl(telUrl(QStringLiteral("07 07 12 34 56"))));
        QVERIFY(launcher.openBuiltUrl(whatsAppUrl(QStringLiteral("Bonjour"))));
        QCOMPARE(m_handler.urls, QList<QUrl>({QUrl(QStringLiteral("tel:0707123456")),
                                              QUrl(QStringLiteral("https://wa.me/?text=Bonjour"))}));
    }

    void whatsApp_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("link");
        QTest::newRow("no number")
            << "Bonjour Awa\nTotal : 5 000 FCFA & merci"
            << ""
            << "https://wa.me/?text=Bonjour%20Awa%0ATotal%20%3A%205%20000%20FCFA%20%26%20merci";
        QTest::newRow("number") << "Salut"
                                << "2250707123456"
                                << "https://wa.me/2250707123456?text=Salut";
        QTest::newRow("component marks kept") << "*Reçu* _x_ (1) ~2 'a' !"
                                              << ""
                                              << "https://wa.me/?text=*Re%C3%A7u*%20_x_%20(1)%20~2%20'a'%20!";
        // Left raw, "#" would end the query and "%" would start an escape. The emoji becomes its
        // four UTF-8 bytes, F0 9F A7 BE.
        QTest::newRow("query and path marks encoded")
            << "a+b=c#d?e/f%g 🧾"
            << ""
            << "https://wa.me/?text=a%2Bb%3Dc%23d%3Fe%2Ff%25g%20%F0%9F%A7%BE";
        // The plus stays as it is in the path but becomes %2B in the text, where many readers take
        // a raw plus for a space.
        QTest::newRow("number with its plus") << "1 + 1"
                                              << "+2250707123456"
                                              << "https://wa.me/+2250707123456?text=1%20%2B%201";
        QTest::newRow("number without text") << ""
                                             << "2250707123456"
                                             << "https://wa.me/2250707123456";
    }

    void whatsApp() {
        QFETCH(QString, text);
        QFETCH(QString, phone);
        QFETCH(QString, link);
        const QUrl url = whatsAppUrl(text, phone);
        QCOMPARE(url.toString(QUrl::FullyEncoded), link);
        // Reads the text back out of the link. Without a query the value is empty, which matches
        // the row that has no text.
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);
    }

    void tel_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("link");
        QTest::newRow("spaces") << "07 07 12 34 56"
                                << "tel:0707123456";
        QTest::newRow("country code") << "+225 07-07-12"
                                      << "tel:+225070712";
        QTest::newRow("plus only in front") << "07+12"
                                            << "tel:0712";
        // Characters are dropped one by one and the rest is kept, so the 1 after "ext=" joins 0707
        // to give 07071.
        QTest::newRow("no injection") << "0707;ext=1?x#y"
                                      << "tel:07071";
    }

    void tel() {
        QFETCH(QString, phone);
        QFETCH(QString, link);
        QCOMPARE(telUrl(phone).toString(QUrl::FullyEncoded), link);
    }
};

QTEST_MAIN(TstUrlLauncher)
#include "tst_url_launcher.moc"
