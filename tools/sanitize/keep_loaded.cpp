// Linked into every program of a sanitizer build only: libraries loaded at run time
// (SDL's X11 and audio back ends) stay loaded until the process ends. Unloaded, a
// library takes its pointers to what it allocated with it, and the leak checker at exit
// would report that memory as lost, under no library's name.
extern "C" int dlclose(void* /*handle*/) {
  return 0;
}
