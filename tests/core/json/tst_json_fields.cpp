/*
 * Checks tables that tie a record's members to JSON keys, using small records that differ in how
 * strict they are, how their keys are named and what they do without a value. The helpers turn row
 * text into objects; the slots read them through a table, then compare the members, what the table
 * writes back or the text of the FormatError. A second group takes whole stored lists:
 * readStoredList must agree with json::parseList on records and faults alike, and FlatArrayReader
 * must report whether it got through the text by itself.
 */
#include "core/json/json_fields.h"

#include <QJsonDocument>
#include <QTest>
#include <variant>

using json::field;
using namespace Qt::StringLiterals;

namespace {

enum class Couleur { rouge, vert, autre };

// An unknown name gives nullopt instead of a fallback; the choice of fallback belongs to the codec
// or field that uses this function.
std::optional<Couleur> couleurFromName(const QString& name) {
    if (name == u"rouge")
        return Couleur::rouge;
    if (name == u"vert")
        return Couleur::vert;
    if (name == u"autre")
        return Couleur::autre;
    return std::nullopt;
}

// The enumerator's value is the index, so the names must stay in the order of Couleur: vert is 1
// and gives "vert". A new enumerator without a name here would read past the array.
QString couleurName(Couleur c) {
    static const char* const names[] = {"rouge", "vert", "autre"};
    return QString::fromLatin1(names[int(c)]);
}

// Covers the strict rules: nom, prix and le have no default and must be present, note may be
// missing, and the others fall back as kPiece says.
struct Piece {
    QString nom;
    int nombre = 0;
    std::optional<QString> note;
    double prix = 0;
    double prixBrut = 0;
    bool vendu = false;
    Couleur couleur = Couleur::autre;
    QDateTime le;

    static Piece fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const Piece&) const = default;
};

// prixBrut is listed after prix, whose value its fallback copies from the record: with prix 7 and
// no prixBrut, both are 7. vendu is left out of the output when false, while the other defaults
// are written. couleur is lenient, so a value of the wrong type gives autre where a strict field
// would throw.
const json::Table<Piece> kPiece{
    "Piece",
    {
        field(u"nom"_s, &Piece::nom),
        field(u"nombre"_s, &Piece::nombre).orDefault(1),
        field(u"note"_s, &Piece::note),
        field(u"prix"_s, &Piece::prix),
        field(u"prixBrut"_s, &Piece::prixBrut).orElse([](const Piece& p) { return p.prix; }),
        field(u"vendu"_s, &Piece::vendu).orDefault(false).omitDefault(),
        field(u"couleur"_s, &Piece::couleur,
              json::Enum<Couleur>{&couleurFromName, &couleurName, Couleur::autre})
            .orDefault(Couleur::autre)
            .lenient(),
        field(u"le"_s, &Piece::le, json::LocalDateTime{}),
    }};

Piece Piece::fromJson(const QJsonObject& json) {
    return kPiece.read(json);
}

QJsonObject Piece::toJson() const {
    return kPiece.write(*this);
}

// What a backend sends: read leniently, with a nested key.
struct Ligne {
    QString id;
    QString client;
    double montant = 0;
    int invites = 0;
    bool marque = false;
};

// In lenient mode a value of the wrong kind counts as absent and takes the field's default. id has
// no default, so it is still required, but a number is accepted and becomes its text. The pair of
// keys is a path: client is read from nom inside the object client, and written back the same way.
const json::Table<Ligne> kLigne{"Ligne",
                                {
                                    field(u"id"_s, &Ligne::id, json::PlainText{}),
                                    field({u"client"_s, u"nom"_s}, &Ligne::client).orDefault(u"—"_s),
                                    field(u"montant"_s, &Ligne::montant, json::Amount{}).orDefault(0.0),
                                    field(u"invites"_s, &Ligne::invites, json::Count{}).orDefault(0),
                                    field(u"marque"_s, &Ligne::marque).orDefault(false),
                                },
                                json::Mode::Lenient};

// A strict record whose enumeration takes its fallback from the codec alone.
struct Teinte {
    // Starts as rouge while the codec falls back to autre, so a result of autre shows that the
    // fallback ran and not that the member was left alone.
    Couleur couleur = Couleur::rouge;
};

const json::Table<Teinte> kTeinte{
    "Teinte",
    {
        json::enumField(u"couleur"_s, &Teinte::couleur, {&couleurFromName, &couleurName, Couleur::autre}),
    }};

// Fields named by their members, in an order that is not the keys' own, and
// one under another key.
struct Carte {
    QString zeta;
    int alpha = 0;
    std::optional<QString> note;
    double prix = 0;
};

// The macro takes the member names as keys, in the order given. prix has another key, so it needs
// a field of its own; its default is written out, as it is not marked omitDefault.
const json::Table<Carte> kCarte{"Carte",
                                {
                                    TAVIK_FIELDS(Carte, zeta, alpha, note),
                                    field(u"prixTotal"_s, &Carte::prix).orDefault(0.0),
                                }};

// A record holding another's members as its base.
struct Billet : Carte {
    QString code;
};

// alpha and prix are inherited but not listed, so a Billet can be read without them and does not
// write them.
const json::Table<Billet> kBillet{"Billet", {TAVIK_FIELDS(Billet, code, zeta, note)}};

// Text that is not a JSON object gives an empty object, not a failure, so a typing slip in a row
// shows up as missing keys.
QJsonObject obj(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The object of `fields` with a valid date added.
QString dated(const QString& fields) {
    // A comma follows `fields`, so it must hold at least one key, with no comma at its end.
    return u"{"_s + fields + u",\"le\":\"2026-03-01T10:20:30.123\"}"_s;
}

} // namespace

class TstJsonFields : public QObject {
    Q_OBJECT

private slots:
    void unreadable_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("fault"); // part of the FormatError's text
        QTest::newRow("required missing") << dated(R"("prix":1)") << "« nom » manquant";
        QTest::newRow("required null") << dated(R"("nom":null,"prix":1)") << "« nom » manquant";
        QTest::newRow("text as number") << dated(R"("nom":5,"prix":1)") << "« nom » n'est pas un texte";
        QTest::newRow("number as text") << dated(R"("nom":"a","prix":"1")") << "« prix » n'est pas un nombre";
        QTest::newRow("fractional integer")
            << dated(R"("nom":"a","nombre":2.5,"prix":1)") << "« nombre » n'est pas un entier";
        // 3e9 is whole but above 2147483647, the largest 32-bit int, and is refused, not cut down.
        QTest::newRow("integer beyond int")
            << dated(R"("nom":"a","nombre":3e9,"prix":1)") << "« nombre » n'est pas un entier";
        QTest::newRow("optional of another type")
            << dated(R"("nom":"a","note":[],"prix":1)") << "« note » n'est pas un texte";
        QTest::newRow("flag as text")
            << dated(R"("nom":"a","prix":1,"vendu":"oui")") << "« vendu » n'est pas un booléen";
        QTest::newRow("not a date") << QString::fromUtf8(R"({"nom":"a","prix":1,"le":"hier"})")
                                    << "« le » n'est pas une date";
    }
    void unreadable() {
        QFETCH(QString, json);
        QFETCH(QString, fault);
        try {
            Piece::fromJson(obj(json));
            QFAIL("read");
        } catch (const FormatError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(u"Piece : "_s + fault), e.what());
        }
    }

    // What a stored record reads as, seen through what it writes back.
    void defaults_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        QTest::newRow("absent keys take their defaults")
            << dated(R"("nom":"a","prix":7)")
            << dated(R"("nom":"a","nombre":1,"prix":7,"prixBrut":7,"couleur":"autre")");
        QTest::newRow("nulls count as absent")
            << dated(R"("nom":"a","nombre":null,"note":null,"prix":7,"prixBrut":null)")
            << dated(R"("nom":"a","nombre":1,"prix":7,"prixBrut":7,"couleur":"autre")");
        QTest::newRow("lenient field: unknown name and other type read as the fallback")
            << dated(R"("nom":"a","prix":7,"couleur":4)")
            << dated(R"("nom":"a","nombre":1,"prix":7,"prixBrut":7,"couleur":"autre")");
        QTest::newRow("values kept, default-valued flag left out")
            << dated(
                   R"("nom":"a","nombre":3,"note":"n","prix":7,"prixBrut":9,"vendu":false,"couleur":"vert")")
            << dated(R"("nom":"a","nombre":3,"note":"n","prix":7,"prixBrut":9,"couleur":"vert")");
        // The expected text is worked out from the machine's own zone, so the row holds wherever
        // it runs.
        const QDateTime utc(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
        const QString local = utc.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
        QTest::newRow("date in another zone written in local time")
            << QString::fromUtf8(QJsonDocument(QJsonObject{{"nom", "a"},
                                                           {"prix", 7},
                                                           {"vendu", true},
                                                           {"le", utc.toString(Qt::ISODateWithMs)}})
                                     .toJson())
            << QString::fromUtf8(QJsonDocument(QJsonObject{{"nom", "a"},
                                                           {"nombre", 1},
                                                           {"prix", 7},
                                                           {"prixBrut", 7},
                                                           {"vendu", true},
                                                           {"couleur", "autre"},
                                                           {"le", local}})
                                     .toJson());
    }
    void defaults() {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        QCOMPARE(Piece::fromJson(obj(stored)).toJson(), obj(written));
    }

    // `written`: what the record read writes back; else `fault`, the whole FormatError.
    void fieldsNamedByMembers_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("fault");
        QTest::newRow("every key") << R"({"zeta":"z","alpha":2,"note":"n","prixTotal":5})"
                                   << R"({"zeta":"z","alpha":2,"note":"n","prixTotal":5})" << QString();
        QTest::newRow("optional member absent") << R"({"zeta":"z","alpha":2})"
                                                << R"({"zeta":"z","alpha":2,"prixTotal":0})" << QString();
        QTest::newRow("optional member null") << R"({"zeta":"z","alpha":2,"note":null})"
                                              << R"({"zeta":"z","alpha":2,"prixTotal":0})" << QString();
        QTest::newRow("required key missing")
            << R"({"zeta":"z","note":"n"})" << QString() << "Carte : « alpha » manquant";
        // alpha sorts before zeta in a QJsonObject, so naming zeta shows that the table's order
        // decides.
        QTest::newRow("first missing in the order named") << "{}" << QString() << "Carte : « zeta » manquant";
        QTest::newRow("value of another kind")
            << R"({"zeta":"z","alpha":"2"})" << QString() << "Carte : « alpha » n'est pas un entier";
    }
    void fieldsNamedByMembers() {
        QFETCH(QString, json);
        QFETCH(QString, written);
        QFETCH(QString, fault);
        try {
            const QJsonObject out = kCarte.write(kCarte.read(obj(json)));
            // A read that succeeds where a fault was expected fails here; an unexpected fault
            // fails in the handler, where `fault` is empty and the message is not.
            QVERIFY2(fault.isEmpty(), "read");
            QCOMPARE(out, obj(written));
        } catch (const FormatError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), fault);
        }
    }

    void baseMembersServeDerivedRecords() {
        const Billet b = kBillet.read(obj(R"({"code":"c","zeta":"z"})"));
        QCOMPARE(b.code, u"c"_s);
        QCOMPARE(b.zeta, u"z"_s);
        QCOMPARE(b.note, std::nullopt);
        QCOMPARE(kBillet.write(b), obj(R"({"code":"c","zeta":"z"})"));
        try {
            kBillet.read(obj(R"({"code":"c"})"));
            QFAIL("read");
        } catch (const FormatError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), u"Billet : « zeta » manquant"_s);
        }
    }

    void roundTripByValue() {
        Piece p;
        p.nom = u"Chaise"_s;
        p.nombre = 4;
        p.note = u"bois"_s;
        p.prix = 12500;
        p.prixBrut = 15000.5;
        p.vendu = true;
        p.couleur = Couleur::rouge;
        p.le = QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30, 123));
        // The first check stays with JSON values in memory; the second goes through text as well,
        // where 15000.5 and the 123 milliseconds must survive.
        QCOMPARE(Piece::fromJson(p.toJson()), p);
        QCOMPARE(Piece::fromJson(obj(QString::fromUtf8(QJsonDocument(p.toJson()).toJson()))), p);
    }

    // The field has no orDefault, yet an absent or null key reads as autre, the codec's own
    // fallback, just as an unknown name does.
    void enumFieldFallsBack_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("written");
        QTest::newRow("known name") << R"({"couleur":"vert"})"
                                    << R"({"couleur":"vert"})";
        QTest::newRow("unknown name") << R"({"couleur":"bleu"})"
                                      << R"({"couleur":"autre"})";
        QTest::newRow("absent") << "{}"
                                << R"({"couleur":"autre"})";
        QTest::newRow("null") << R"({"couleur":null})"
                              << R"({"couleur":"autre"})";
    }
    void enumFieldFallsBack() {
        QFETCH(QString, json);
        QFETCH(QString, written);
        QCOMPARE(kTeinte.write(kTeinte.read(obj(json))), obj(written));
    }

    // The fallback covers names and absence, not types: kTeinte is strict, so 3 throws where the
    // lenient couleur of kPiece gives autre.
    void enumFieldOfAnotherKindIsAFault() {
        QVERIFY_THROWS_EXCEPTION(FormatError, kTeinte.read(obj(R"({"couleur":3})")));
    }

    void lenientTable_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("client");
        QTest::addColumn<double>("montant");
        QTest::addColumn<int>("invites");
        QTest::newRow("as sent") << R"({"id":"r1","client":{"nom":"Awa"},"montant":1500,"invites":20})"
                                 << "r1"
                                 << "Awa" << 1500.0 << 20;
        // Amount ignores the blanks around the number, and Count cuts 12.9 down to 12 instead of
        // rounding to 13.
        QTest::newRow("numbers in other forms") << R"({"id":42,"montant":" 250000.50 ","invites":"12.9"})"
                                                << "42"
                                                << "—" << 250000.5 << 12;
        // 1e12 does not fit an int and gives the default 0, not the largest int. client is a text
        // here, not an object, so there is no nom to find in it.
        QTest::newRow("other kinds read as absent")
            << R"({"id":"r","client":"oops","montant":"beaucoup","invites":1e12,"marque":"oui"})"
            << "r"
            << "—" << 0.0 << 0;
        QTest::newRow("nested null") << R"({"id":"r","client":{"nom":null}})"
                                     << "r"
                                     << "—" << 0.0 << 0;
    }
    void lenientTable() {
        QFETCH(QString, json);
        const Ligne l = kLigne.read(obj(json));
        QTEST(l.id, "id");
        QTEST(l.client, "client");
        QTEST(l.montant, "montant");
        QTEST(l.invites, "invites");
        QVERIFY(!l.marque);
    }

    void lenientTableStillNeedsRequiredKeys() {
        QVERIFY_THROWS_EXCEPTION(FormatError, kLigne.read(obj(R"({"client":{"nom":"Awa"}})")));
    }

    void nestedKeysAreWrittenAsObjects() {
        const Ligne l{u"r1"_s, u"Awa"_s, 10, 2, true};
        QCOMPARE(kLigne.write(l),
                 obj(R"({"id":"r1","client":{"nom":"Awa"},"montant":10,"invites":2,"marque":true})"));
    }

    void storedListsReadWhole() {
        const QList<Piece> none = json::parseList<Piece>(u"[]"_s, "Piece");
        QVERIFY(none.isEmpty());
        // The three faults are an object in place of the list, an element that is not an object,
        // and text that does not parse; none gives a partial list.
        QVERIFY_THROWS_EXCEPTION(FormatError, json::parseList<Piece>(u"{}"_s, "Piece"));
        QVERIFY_THROWS_EXCEPTION(FormatError, json::parseList<Piece>(u"[1]"_s, "Piece"));
        QVERIFY_THROWS_EXCEPTION(FormatError, json::parseList<Piece>(u"[{]"_s, "Piece"));
    }

    // The fast read of a stored list gives what parseList gives: the same
    // records, or the same fault. `flat`: whether it reads the text itself.
    void storedListReadsAsParseList_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<bool>("flat");
        const QByteArray le = R"("le":"2026-03-01T10:20:30.123")";
        // Wraps the fields in a list of one record and adds the date, so that le is not what
        // fails.
        const auto list = [&](const QByteArray& fields) -> QByteArray {
            return "[{" + fields + "," + le + "}]";
        };
        QTest::newRow("empty") << QByteArray(" [ ] ") << true;
        QTest::newRow("records") << "[{\"nom\":\"a\",\"prix\":1," + le +
                                        "},\n {\"nom\":\"b\",\"prix\":2.5,"
                                        "\"nombre\":3,\"vendu\":true,\"couleur\":\"vert\"," +
                                        le + "}]"
                                 << true;
        QTest::newRow("null and unknown keys")
            << list(R"("nom":"a","prix":1,"note":null,"autre":false,"vendu":null)") << true;
        QTest::newRow("accents and emoji")
            << list("\"nom\":\"Bi\xC3\xA8re \xF0\x9F\x8D\xBA\",\"prix\":1") << true;
        QTest::newRow("escapes") << list("\"nom\":\"a\\\"b\\\\c\\/d\\n\\t\\u00e9\\u20AC\",\"prix\":1")
                                 << true;
        QTest::newRow("numbers") << list(R"("nom":"a","prix":-0.5e+2,"prixBrut":1E2,"nombre":-0)") << true;
        // The first literal is split after \xBF because a hex escape takes in all hex digits that
        // follow: the a of the text would become part of it.
        QTest::newRow("byte-order marks in texts and a key")
            << list("\"nom\":\"\xEF\xBB\xBF"
                    "a\",\"\xEF\xBB\xBF"
                    "prix\":1,\"couleur\":\"\xEF\xBB\xBF\\n\"")
            << false;
        QTest::newRow("whole number written as a fraction")
            << list(R"("nom":"a","prix":1,"nombre":2.0)") << true;
        QTest::newRow("unknown enum name") << list(R"("nom":"a","prix":1,"couleur":"bleu")") << true;
        // The reader is given bytes and no table, so a fault in a record's content leaves `flat`
        // true; it is false where the text itself stops the reader.
        QTest::newRow("missing required") << list(R"("prix":1)") << true;
        QTest::newRow("wrong type") << list(R"("nom":"a","prix":"1")") << true;
        QTest::newRow("not a date") << QByteArray(R"([{"nom":"a","prix":1,"le":"hier"}])") << true;
        // The first record lacks nom and the text breaks off in the second, so the two reads must
        // settle on the same one of two faults.
        QTest::newRow("fault then broken text") << QByteArray(R"([{"prix":1},{"nom":)") << false;
        QTest::newRow("surrogate pair") << list("\"nom\":\"\\ud83c\\udf7a\",\"prix\":1") << false;
        QTest::newRow("lone surrogate") << list("\"nom\":\"\\ud83c\",\"prix\":1") << false;
        // Above 9223372036854775807, the largest signed 64-bit integer.
        QTest::newRow("long integer") << list(R"("nom":"a","prix":12345678901234567890)") << false;
        QTest::newRow("huge number") << list(R"("nom":"a","prix":1e999)") << false;
        // Doubles near 4.1e17 lie 64 apart, so the .5 is lost in conversion and the number would
        // pass for a whole one.
        QTest::newRow("fraction beyond a double's precision")
            << list(R"("nom":"a","prix":1,"nombre":411111111111111111.5)") << false;
        QTest::newRow("leading zero") << list(R"("nom":"a","prix":01)") << false;
        QTest::newRow("repeated key") << list(R"("nom":"a","nom":"b","prix":1)") << false;
        QTest::newRow("escaped key") << list("\"n\\u006fm\":\"a\",\"prix\":1") << false;
        QTest::newRow("nested value") << list(R"("nom":"a","prix":1,"extra":{"x":[1]})") << false;
        QTest::newRow("control character") << list("\"nom\":\"a\tb\",\"prix\":1") << false;
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + list(R"("nom":"a","prix":1)") << false;
        QTest::newRow("invalid UTF-8") << list("\"nom\":\"\xC3\x28\",\"prix\":1") << false;
        QTest::newRow("not an array") << QByteArray(R"({"nom":"a"})") << false;
        QTest::newRow("not objects") << QByteArray("[1]") << false;
        QTest::newRow("trailing comma") << list(R"("nom":"a","prix":1)").replace("}]", "},]") << false;
        QTest::newRow("text after the list") << list(R"("nom":"a","prix":1)") + " x" << false;
        QTest::newRow("text after an empty list") << QByteArray("[] x") << false;
        QTest::newRow("unfinished") << QByteArray(R"([{"nom":"a","prix":1})") << false;
        QTest::newRow("bad word") << list(R"("nom":"a","prix":1,"vendu":tru)") << false;
    }
    void storedListReadsAsParseList() {
        QFETCH(QByteArray, utf8);
        QFETCH(bool, flat);
        // Turns a read into a value, either the records or the fault's text, so that failures can
        // be compared like results.
        const auto outcome = [](auto read) -> std::variant<QList<Piece>, QString> {
            try {
                return read();
            } catch (const FormatError& e) {
                return QString::fromUtf8(e.what());
            }
        };
        const auto fast = outcome([&] { return kPiece.readStoredList(utf8); });
        // parseList takes a QString, so the bytes are decoded first: invalid UTF-8 becomes U+FFFD
        // and a leading byte-order mark goes. The fast read starts from the raw bytes and must
        // still match.
        const auto full = outcome([&] { return json::parseList<Piece>(QString::fromUtf8(utf8), "Piece"); });
        if (const auto* fault = std::get_if<QString>(&full)) {
            const auto* fastFault = std::get_if<QString>(&fast);
            QVERIFY2(fastFault, "read where parseList fails");
            QCOMPARE(*fastFault, *fault);
        } else {
            const auto* records = std::get_if<QList<Piece>>(&fast);
            QVERIFY2(records, "failed where parseList reads");
            QCOMPARE(*records, std::get<QList<Piece>>(full));
        }

        // Equal results do not show which way readStoredList took, so the reader is run again
        // alone. readWhole() is asked after next() has returned false, when the reader has gone as
        // far as it can.
        json::FlatArrayReader reader(utf8);
        json::FlatObject object;
        while (reader.next(object)) {
        }
        QCOMPARE(reader.readWhole(), flat);
    }
};

QTEST_GUILESS_MAIN(TstJsonFields)
#include "tst_json_fields.moc"
