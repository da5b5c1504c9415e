// Libraries of the shared-dependency fixture: each counts the calls made to it since it was loaded, and
// fx_with_deps passes the calls on to the one beside it (in the fixture plug-ins' folder) and the one
// outside it (in a folder of its own).
#if defined(FD_FORWARDER)
extern "C" int fx_beside_calls();
extern "C" int fx_outside_calls();
extern "C" __attribute__((visibility("default"))) int fx_with_deps_beside() {
    return fx_beside_calls();
}
extern "C" __attribute__((visibility("default"))) int fx_with_deps_outside() {
    return fx_outside_calls();
}
#else
namespace {
int calls = 0;
}
extern "C" __attribute__((visibility("default"))) int FD_FUNCTION() {
    return ++calls;
}
#endif
