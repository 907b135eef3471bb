#pragma once

class FakeBackend;
class FakeFinance;

// A year of the demo organisation's ledger up to today: deposits, balances,
// till sales and reservation payments coming in, expenses, salaries, rent and
// equipment going out, in every payment mode; the month summaries, the
// dashboard's too, are computed from it.
void seedFinance(FakeBackend& backend, FakeFinance& finance);
