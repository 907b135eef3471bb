#pragma once

class FakeAdmin;
class FakeAcademie;
class FakeBackend;

// The platform's figures and settings, organisations with their members,
// users to search, suspend and view as, activity, landing texts and access
// requests; the users can sign in too (demo1234), so "Voir comme" opens a
// working session.
void seedAdmin(FakeBackend& backend, FakeAdmin& admin);
// A few remote guides of the academy, with headings, quotes, lists and entities.
void seedAcademie(FakeAcademie& academie);
