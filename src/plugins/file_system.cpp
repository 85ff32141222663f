#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "plugins/plugins.h"

namespace ovela::plugins {

namespace {

using shell::CallError;

std::optional<std::string> path_arg(const shell::Json& args) {
  const auto it = args.find("path");
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return std::filesystem::path(it->get<std::string>()).lexically_normal().string();
}

bool flag(const shell::Json& args, const char* name) {
  const auto options = args.find("options");
  if (options == args.end() || !options->is_object()) return false;
  const auto it = options->find(name);
  return it != options->end() && it->is_boolean() && it->get<bool>();
}

std::string os_error(int code) { return std::strerror(code); }

// Writes all of `bytes` to `fd`.
Status write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::error(os_error(errno));
    done += static_cast<std::size_t>(n);
  }
  return Status::ok();
}

// File writes, limited to the files the user picked in the save dialog of
// this process; any other path is refused before anything is created.
// Bytes arrive as Base64 text in "data".
class FileSystem final : public shell::Plugin {
 public:
  ~FileSystem() override {
    for (const auto& [rid, fd] : open_) ::close(fd);
  }

  [[nodiscard]] std::string_view name() const override { return "fs"; }

  Status init(shell::App& app) override {
    app_ = &app;
    shell::Bridge& bridge = app.bridge();
    bridge.add_command("plugin:fs|write_file", [this](const shell::Call& call, shell::Reply reply) {
      write_file(call, reply);
    });
    bridge.add_command("plugin:fs|open",
                       [this](const shell::Call& call, shell::Reply reply) { open(call, reply); });
    bridge.add_command("plugin:fs|write",
                       [this](const shell::Call& call, shell::Reply reply) { write(call, reply); });
    bridge.add_command("plugin:resources|close",
                       [this](const shell::Call& call, shell::Reply reply) { close(call, reply); });
    return Status::ok();
  }

 private:
  // The picked path of the call, or an answer that refuses it.
  std::optional<std::string> allowed_path(const shell::Call& call, shell::Reply& reply) const {
    const auto path = path_arg(call.args);
    if (!path) {
      reply.error(CallError::Invalid, "a file command needs a \"path\"");
      return std::nullopt;
    }
    if (!app_->path_allowed(*path)) {
      reply.error(CallError::NotAllowed,
                  "path \"" + *path + "\" is not allowed: only a file picked in the save dialog");
      return std::nullopt;
    }
    return path;
  }

  static std::optional<std::vector<std::uint8_t>> data_arg(const shell::Call& call,
                                                           shell::Reply& reply) {
    const auto data = call.args.find("data");
    std::optional<std::vector<std::uint8_t>> bytes;
    if (data != call.args.end() && data->is_string())
      bytes = shell::bytes_from_base64(data->get<std::string>());
    if (!bytes) reply.error(CallError::Invalid, "\"data\" must be Base64 text");
    return bytes;
  }

  static int open_file(const std::string& path, bool append) {
    const int mode = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    return ::open(path.c_str(), mode, 0644);
  }

  void write_file(const shell::Call& call, shell::Reply& reply) const {
    const auto path = allowed_path(call, reply);
    if (!path) return;
    const auto bytes = data_arg(call, reply);
    if (!bytes) return;
    const int fd = open_file(*path, flag(call.args, "append"));
    if (fd < 0) return reply.fail("cannot write \"" + *path + "\": " + os_error(errno));
    Status st = write_all(fd, *bytes);
    if (::close(fd) != 0 && st) st = Status::error(os_error(errno));
    if (!st) return reply.fail("cannot write \"" + *path + "\": " + st.message());
    reply.ok();
  }

  void open(const shell::Call& call, shell::Reply& reply) {
    const auto path = allowed_path(call, reply);
    if (!path) return;
    const int fd = open_file(*path, flag(call.args, "append"));
    if (fd < 0) return reply.fail("cannot open \"" + *path + "\": " + os_error(errno));
    const std::uint64_t rid = next_rid_++;
    open_.emplace(rid, fd);
    reply.ok(rid);
  }

  std::optional<int> handle(const shell::Call& call, shell::Reply& reply) const {
    const auto rid = call.args.find("rid");
    if (rid == call.args.end() || !rid->is_number_unsigned()) {
      reply.error(CallError::Invalid, "\"rid\" must name an open file");
      return std::nullopt;
    }
    const auto it = open_.find(rid->get<std::uint64_t>());
    if (it == open_.end()) {
      reply.fail("no open file " + rid->dump());
      return std::nullopt;
    }
    return it->second;
  }

  void write(const shell::Call& call, shell::Reply& reply) const {
    const auto fd = handle(call, reply);
    if (!fd) return;
    const auto bytes = data_arg(call, reply);
    if (!bytes) return;
    if (Status st = write_all(*fd, *bytes); !st) return reply.fail("cannot write: " + st.message());
    reply.ok(bytes->size());
  }

  void close(const shell::Call& call, shell::Reply& reply) {
    const auto fd = handle(call, reply);
    if (!fd) return;
    open_.erase(call.args["rid"].get<std::uint64_t>());
    if (::close(*fd) != 0) return reply.fail("cannot close: " + os_error(errno));
    reply.ok();
  }

  shell::App* app_ = nullptr;
  std::map<std::uint64_t, int> open_;
  std::uint64_t next_rid_ = 1;
};

}  // namespace

std::unique_ptr<shell::Plugin> file_system() { return std::make_unique<FileSystem>(); }

}  // namespace ovela::plugins
