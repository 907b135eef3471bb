#pragma once

class FakeBackend;
class FakePayout;

// The owner's receiving account, deposits in every state, a wallet with its
// movements, and the administrators' overview, deposits to pay back and
// withdrawals to execute.
void seedPayout(FakeBackend& backend, FakePayout& payout);
