#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <memory>

class FakeBackend;

// The marketplace's customer disputes on the fake backend, kept in the
// collection "/host/disputes" (each item the whole dispute, "messages" included).
// It installs its routes on the backend and must outlive its use.
//
//   GET  /host/disputes?status=open|closed  -> {"items"}: "closed" holds the statuses
//        "resolved", "rejected" and "withdrawn", "open" every other
//   GET  /host/disputes/count               -> {"awaitingReply", "open"}
//   GET  /host/disputes/<id>                -> the dispute, or 404
//   POST /host/disputes/<id>/messages {"body", "files"} -> 201; the host's message is
//        appended with each data URL kept as a file served at "/fichiers/<n>"; a
//        dispute awaiting the host moves to "in_review"
//   GET  /fichiers/<n> (outside "/api/v1")  -> the bytes of an attached file
class FakeDisputes {
public:
    explicit FakeDisputes(FakeBackend& backend);

    static constexpr auto kPath = "/host/disputes";
    static bool isClosed(const QString& status);

    // Adds a dispute; returns it with its id.
    QJsonObject add(QJsonObject dispute);
    // The bytes and type of an attached file by its number.
    struct File {
        QByteArray type;
        QByteArray bytes;
    };
    QMap<QString, File> files() const { return *m_files; }
    // Keeps a file as if a reply had attached it; returns the address it is served at.
    QString addFile(const QByteArray& type, const QByteArray& bytes);

private:
    FakeBackend& m_backend;
    std::shared_ptr<QMap<QString, File>> m_files;
};
