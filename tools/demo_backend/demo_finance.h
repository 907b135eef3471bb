#pragma once

class FakeBackend;
class FakeFinance;

// A year of the demo organisation's ledger up to today: deposits, balances,
// till sales and reservation payments coming in, expenses, salaries, rent and
// equipment going out, in every payment mode; the month summaries are computed
// from it (the dashboard keeps its own figures).
void seedFinance(FakeBackend& backend, FakeFinance& finance);
