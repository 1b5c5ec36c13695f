// The higher layer's test program: it reaches only its own layer and below, so it links.
int HighValue();

int main() { return HighValue() == 41 ? 0 : 1; }
