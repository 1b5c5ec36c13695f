// A low layer calling up: it declares what only world/ defines, with no include, which compiles.
int HighValue();

int LowValue() { return HighValue() + 1; }

int LowOnly() { return 1; }
