/*
 * Keeps the program to one running instance per session bus by claiming a bus name derived from
 * its identifier. init first serves an object for later launches and then requests the name. The
 * owner continues its start-up; a launch that finds the name taken sends its arguments and working
 * directory to the owner and ends. In the owner, on_method_call receives them and runs the
 * callback. If the bus cannot be used, the program starts as if it were alone.
 */
#include "plugins/single_instance.h"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "plugins/plugins.h"
#include "shell/gobject.h"
#include "shell/session_bus.h"
#include "shell/text.h"

namespace ovela::plugins {

namespace {

// Answers of the bus's RequestName.
constexpr guint32 kNameFlagDoNotQueue = 0x4;
// 1 means this connection has just become the owner, 4 that it owned the name already, and 3 that
// another connection owns it and this one was not queued.
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
constexpr guint32 kExists = 3;

// The argument types must agree with the "(ass)" that hand_over sends and the "(as&s)" that
// on_method_call unpacks: a list of strings, then one string.
constexpr const char* kIntrospection = R"XML(<node>
  <interface name="org.SingleInstance.DBus">
    <method name="ExecuteCallback">
      <arg name="argv" type="as" direction="in"/>
      <arg name="cwd" type="s" direction="in"/>
    </method>
  </interface>
</node>)XML";

std::string current_dir_text() {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  // An unreadable working directory gives an empty text, so it does not stop the hand-over.
  return ec ? std::string() : shell::as_text(dir.native());
}

class SingleInstance final : public shell::Plugin {
 public:
  explicit SingleInstance(SecondInstanceCallback callback) : callback_(std::move(callback)) {}
  ~SingleInstance() override {
    // GDBus holds this object's address as user data, so the registration must end before the
    // object does. connection_ is a member and is still held while this body runs.
    if (registration_) g_dbus_connection_unregister_object(connection_.get(), registration_);
    if (node_) g_dbus_node_info_unref(node_);
  }

  [[nodiscard]] std::string_view name() const override { return "single-instance"; }

  Status init(shell::App& app) override {
    app_ = &app;
    // No bus: this is the only instance, and nothing is recorded (the log
    // is not installed yet).
    connection_ = shell::connect_session_bus();
    if (!connection_) return Status::ok();
    bus_name_ = single_instance_bus_name(app.context().config.identifier);
    path_ = single_instance_object_path(bus_name_);

    // The object is served before the name is asked for, so a launch that
    // finds the name always finds the object.
    if (!serve_object()) return give_up();

    shell::GErrorPtr error;
    // The call waits for the answer, since start-up cannot go on until ownership is settled. The
    // do-not-queue flag makes the bus answer 3 for a taken name instead of putting this launch in
    // line for it.
    GVariant* answer = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", bus_name_.c_str(), kNameFlagDoNotQueue),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out());
    if (!answer) return give_up();
    guint32 result = 0;
    g_variant_get(answer, "(u)", &result);
    g_variant_unref(answer);

    if (result == kPrimaryOwner || result == kAlreadyOwner) return Status::ok();
    if (result != kExists) return give_up();
    return hand_over(app);
  }

 private:
  // Starts as the only instance after all.
  Status give_up() {
    if (registration_) g_dbus_connection_unregister_object(connection_.get(), registration_);
    // Zeroed so that the destructor does not unregister again, which would use the connection
    // released on the next line. node_ is kept and left to the destructor.
    registration_ = 0;
    connection_.reset();
    return Status::ok();
  }

  bool serve_object() {
    shell::GErrorPtr error;
    node_ = g_dbus_node_info_new_for_xml(kIntrospection, error.out());
    if (!node_) return false;
    // The two null entries are the property getter and setter; the interface declares no
    // properties.
    static const GDBusInterfaceVTable vtable = {on_method_call, nullptr, nullptr, {}};
    registration_ =
        g_dbus_connection_register_object(connection_.get(), path_.c_str(), node_->interfaces[0],
                                          &vtable, this, nullptr, error.out());
    return registration_ != 0;
  }

  // Another process owns the name: give it our arguments and working
  // directory, then end this launch.
  Status hand_over(shell::App& app) {
    GVariantBuilder argv;
    g_variant_builder_init(&argv, G_VARIANT_TYPE("as"));
    // The list goes out complete, including the program path, because the receiver reads it by the
    // same layout as its own arguments.
    for (const std::string& arg : app.args()) g_variant_builder_add(&argv, "s", arg.c_str());
    const std::string cwd = current_dir_text();
    const std::string interface(kSingleInstanceInterface);
    const std::string method(kSingleInstanceMethod);

    shell::GErrorPtr error;
    GVariant* answer = g_dbus_connection_call_sync(
        connection_.get(), bus_name_.c_str(), path_.c_str(), interface.c_str(), method.c_str(),
        g_variant_new("(ass)", &argv, cwd.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        error.out());
    // A failed hand-over is returned as an error and not turned into a normal start, because
    // another instance does own the name.
    if (!answer)
      return Status::error(std::string("failed to forward arguments to the running instance: ") +
                           error.message());
    g_variant_unref(answer);
    // Reached only after the running instance has answered, so this launch does not end before its
    // arguments have arrived.
    app.end_before_start();
    return Status::ok();
  }

  // Runs on the main loop: GDBus dispatches to the context the object was
  // registered from, which is the shell's, so the callback's window steps
  // run in order there.
  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer user_data) {
    auto* self = static_cast<SingleInstance*>(user_data);
    if (std::string_view(method) != kSingleInstanceMethod) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
      return;
    }
    GVariantIter* iter = nullptr;
    const gchar* cwd = nullptr;
    // "as" yields an iterator that must be freed, while "&s" borrows its text from parameters. The
    // loop therefore copies each argument into argv.
    g_variant_get(parameters, "(as&s)", &iter, &cwd);
    std::vector<std::string> argv;
    const gchar* arg = nullptr;
    while (g_variant_iter_next(iter, "&s", &arg)) argv.emplace_back(arg);
    g_variant_iter_free(iter);
    // Copied before the reply, because replying gives up the invocation that keeps parameters, and
    // with them cwd, alive.
    const std::string dir = cwd ? cwd : "";
    // The answer goes out before the callback runs, so the other launch, which is blocked in its
    // call, need not wait for the window work.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (self->callback_ && self->app_) self->callback_(*self->app_, std::move(argv), dir);
  }

  SecondInstanceCallback callback_;
  shell::App* app_ = nullptr;
  shell::GRef<GDBusConnection> connection_;
  std::string bus_name_;
  std::string path_;
  GDBusNodeInfo* node_ = nullptr;
  guint registration_ = 0;
};

}  // namespace

// The name depends on nothing but the identifier, so two launches of the same program compute the
// same one: "org.example.my-app" gives "org.example.my-app.SingleInstance".
std::string single_instance_bus_name(std::string_view identifier) {
  return std::string(identifier) + ".SingleInstance";
}

std::string single_instance_object_path(std::string_view bus_name) {
  std::string path = "/" + std::string(bus_name);
  std::replace(path.begin(), path.end(), '.', '/');
  // Object paths allow only letters, digits and underscores between slashes, so hyphens must go:
  // "org.example.my-app.SingleInstance" becomes "/org/example/my_app/SingleInstance". Owner and
  // later launch must use the same mapping, or the call finds no object.
  std::replace(path.begin(), path.end(), '-', '_');
  return path;
}

std::unique_ptr<shell::Plugin> single_instance(SecondInstanceCallback callback) {
  return std::make_unique<SingleInstance>(std::move(callback));
}

}  // namespace ovela::plugins
