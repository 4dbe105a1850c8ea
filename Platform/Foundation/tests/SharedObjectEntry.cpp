// A shared object that the shared-object tests load from beside Foundation: one entry, a number.
extern "C" __attribute__((visibility("default"))) const int foundationTestEntry = 4032;
