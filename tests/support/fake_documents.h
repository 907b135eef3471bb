#pragma once

class FakeBackend;

// The backend's register of receipts and discharges. It installs its route on
// the backend and must outlive its use.
//
//   POST /documents {"type", "orgName", "guestName", "docDate", "baseUrl", "details", ...}
//        -> 201 {"code": "DOC-<n>", "url": <baseUrl> + "/verification/" + code}, the body
//           kept with its "code" in "/documents"; 400 without a text "type" or "guestName"
class FakeDocuments {
public:
    explicit FakeDocuments(FakeBackend& backend);

private:
    FakeBackend& m_backend;
    int m_next = 1;
};
