// A shared object that does nothing: whether the loader mapped it shows whether a bundle's code was loaded.
extern "C" int gleaneryLoadProbe() { return 1; }
