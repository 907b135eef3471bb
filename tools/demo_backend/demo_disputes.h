#pragma once

class FakeDisputes;

// Customer disputes in every status, with their messages and attachments.
void seedDisputes(FakeDisputes& disputes);
