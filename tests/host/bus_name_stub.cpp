// Test helper: owns a name on the session bus and serves no object under
// it, so a call to that name fails. Prints "owned" once the name is its own;
// runs until it is killed, or ends with 1 when it cannot own the name.

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BUS-NAME\n", argv[0]);
    return 2;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(
      G_BUS_TYPE_SESSION, argv[1], G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, nullptr,
      [](GDBusConnection*, const gchar*, gpointer) {
        std::printf("owned\n");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const gchar* name, gpointer) {
        std::fprintf(stderr, "cannot own %s\n", name);
        std::exit(1);
      },
      nullptr, nullptr);
  g_main_loop_run(loop);
  return 0;
}
