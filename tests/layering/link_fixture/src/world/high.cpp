// The higher layer that defines what the low one calls.
int LowOnly();

int HighValue() { return 40 + LowOnly(); }
