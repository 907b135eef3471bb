#pragma once

class FakeBilletterie;

// Online ticketing events, on sale and closed, with their types and tickets sold.
void seedBilletterie(FakeBilletterie& billetterie);
