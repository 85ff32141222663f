// Test helper: owns a name on the session bus.
//   bus-name-stub BUS-NAME                  serves no object under it, so a
//                                           call to that name fails
//   bus-name-stub --notifications           is the notification service:
//                                           one line "notify <app icon>\t<summary>\t<body>"
//                                           per notification, answered with
//                                           id 7, whose default action it then
//                                           invokes, as a click on it would
//   bus-name-stub --portal-dark             is the desktop portal, whose
//                                           colour preference is dark
// Prints "owned" once the name is its own; runs until it is killed, or ends
// with 1 when it cannot own the name.

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* kIntrospection = R"XML(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)XML";

constexpr const char* kPortalIntrospection = R"XML(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/>
    </method>
  </interface>
</node>)XML";

constexpr guint32 kId = 7;
constexpr guint32 kDark = 1;

// Answers the colour scheme, wrapped twice the way older portals do.
void on_portal_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  g_variant_get(parameters, "(&s&s)", &name_space, &key);
  if (g_strcmp0(name_space, "org.freedesktop.appearance") != 0 ||
      g_strcmp0(key, "color-scheme") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "no such setting");
    return;
  }
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(kDark))));
}

struct Service {
  const char* name;
  const char* path;
  const char* introspection;
  GDBusInterfaceMethodCallFunc on_call;
};

void on_call(GDBusConnection* connection, const gchar*, const gchar*, const gchar*,
             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
             gpointer) {
  if (g_strcmp0(method, "Notify") != 0) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
    return;
  }
  const gchar* icon = nullptr;
  const gchar* summary = nullptr;
  const gchar* body = nullptr;
  g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", nullptr, nullptr, &icon, &summary, &body,
                nullptr, nullptr, nullptr);
  std::printf("notify %s\t%s\t%s\n", icon, summary, body);
  std::fflush(stdout);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", kId));
  // A moment later, as a person would.
  g_timeout_add(
      200,
      [](gpointer data) -> gboolean {
        g_dbus_connection_emit_signal(static_cast<GDBusConnection*>(data), nullptr,
                                      "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", "ActionInvoked",
                                      g_variant_new("(us)", kId, "default"), nullptr);
        return G_SOURCE_REMOVE;
      },
      connection);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BUS-NAME | --notifications | --portal-dark\n", argv[0]);
    return 2;
  }
  const std::string_view mode = argv[1];
  static Service service = {argv[1], nullptr, nullptr, nullptr};
  if (mode == "--notifications")
    service = {"org.freedesktop.Notifications", "/org/freedesktop/Notifications", kIntrospection,
               on_call};
  else if (mode == "--portal-dark")
    service = {"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
               kPortalIntrospection, on_portal_call};
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(
      G_BUS_TYPE_SESSION, service.name, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection* connection, const gchar*, gpointer) {
        if (!service.introspection) return;
        static const GDBusInterfaceVTable vtable = {service.on_call, nullptr, nullptr, {}};
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(service.introspection, nullptr);
        g_dbus_connection_register_object(connection, service.path, info->interfaces[0], &vtable,
                                          nullptr, nullptr, nullptr);
      },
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
