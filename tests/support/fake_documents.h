#pragma once

class FakeBackend;

// The backend's register of receipts and discharges, and the public page their
// QR code leads to. It installs its routes on the backend and must outlive its use.
//
//   POST /documents {"type", "orgName", "guestName", "docDate", "baseUrl", "details", ...}
//        -> 201 {"code": "DOC-<n>", "url": <baseUrl> + "/verification/" + code}, the body
//           kept with its "code" in "/documents"; 400 without a text "type" or "guestName"
//   GET /verification/<code> (outside "/api/v1", no token: the address printed on the PDF)
//        -> 200 an HTML page "Document authentique" with the kind, code, issuer, name, date,
//           amount and object registered (texts escaped); 404 a page "Document inconnu"
class FakeDocuments {
public:
    explicit FakeDocuments(FakeBackend& backend);

private:
    FakeBackend& m_backend;
    int m_next = 1;
};
