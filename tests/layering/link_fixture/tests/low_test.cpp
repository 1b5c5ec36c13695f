// The low layer's test program: it calls the low function that calls up, so it must not link.
int LowValue();

int main() { return LowValue() == 42 ? 0 : 1; }
