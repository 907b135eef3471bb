#include "features/espaces/espaces_fixture.h"
#include "features/espaces/screens/annonce_tavik_form_screen.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/widgets/snack_bar.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;

// What a listing's creation tells of its photos when a photo's answer is lost.
class TstListingPhotosTold : public QObject {
    Q_OBJECT

    EspacesFixture f;

    static void type(QWidget* w, const char* name, const QString& text) {
        if (auto* edit = w->findChild<QLineEdit*>(name))
            edit->setText(text);
        else if (auto* area = w->findChild<QPlainTextEdit*>(name))
            area->setPlainText(text);
    }

private slots:
    void init() {
        f.start();
        f.backend().setCollection(u"/event/espaces"_s, {});
    }
    void cleanup() { f.stop(); }

    // A listing with two photos is published; the backend takes both photos,
    // but the first photo's answer is lost on its way back.
    //
    // Found: the photo whose answer was lost is counted as not sent, with
    // nothing said of it: "Annonce publiée sur Tavikplace (1 photo(s))" while
    // the listing holds two. It may have landed: it is said uncertain, or
    // counted once read back.
    void aPhotoWhoseAnswerWasLostIsNotToldAsNotSent() {
        auto* w = f.pushForResult(new AnnonceTavikFormScreen);
        for (int i = 0; i < 2; ++i)
            f.picks->queued << f.photo(u"/p/%1.jpg"_s.arg(i + 1), QColor::fromHsv(i * 60, 200, 200));
        f.picks->queued << std::nullopt;
        w->_addPhotos(ImageSource::gallery);
        QTRY_COMPARE(w->photos().size(), 2);
        w->_next();
        type(w, "nom", u"Salle Akwaba"_s);
        w->findChild<DropDown*>("type")->setCurrentIndex(0);
        type(w, "description", u"Grande salle climatisée avec scène."_s);
        type(w, "capaciteMax", u"300"_s);
        w->_next();
        type(w, "commune", u"Cocody"_s);
        type(w, "adresse", u"Riviera 2"_s);
        w->_next();
        type(w, "formule", u"Soirée mariage"_s);
        type(w, "prix", u"450000"_s);
        w->_next();
        QCOMPARE(w->step(), 4);

        int photos = 0;
        f.backend().route("POST", "/event/espaces/:id/photos", [&](const FakeRequest&) {
            ++photos;
            return FakeResponse::json(QJsonObject{{"id", u"ph%1"_s.arg(photos)}}, 201);
        });
        f.backend().route("PUT", "/event/espaces/:id",
                          [](const FakeRequest&) { return FakeResponse::json(QJsonObject{}); });
        f.backend().loseAnswerNext(u"/photos"_s);
        QTest::mouseClick(w->findChild<QPushButton*>("publier"), Qt::LeftButton);
        QTRY_VERIFY(f.closed());
        QTRY_VERIFY(SnackBar::current());
        const QString said = SnackBar::current()->text();
        QCOMPARE(photos, 2);
        QVERIFY2(said.contains(u"(2 photo(s))"_s) || said.contains(u"incertain"_s),
                 qPrintable(u"two photos on the listing, the user is told \"%1\""_s.arg(said)));
    }
};

QTEST_MAIN(TstListingPhotosTold)
#include "tst_listing_photos_told.moc"
