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

// How many files the page may hold open at once.
constexpr std::size_t kMaxOpenFiles = 32;

// The options of "open", each false unless the page sets it to true.
struct OpenOptions {
  bool read = false;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;
  bool create_new = false;
};

// The options of a call to "open", or the reason they are malformed.
Result<OpenOptions> open_options(const shell::Json& args) {
  OpenOptions out;
  const auto options = args.find("options");
  if (options == args.end() || options->is_null()) return out;
  if (!options->is_object()) return Result<OpenOptions>::failure("\"options\" must be an object");
  const std::pair<const char*, bool*> fields[] = {
      {"read", &out.read},         {"write", &out.write},   {"append", &out.append},
      {"truncate", &out.truncate}, {"create", &out.create}, {"createNew", &out.create_new},
  };
  for (const auto& [name, field] : fields) {
    const auto it = options->find(name);
    if (it == options->end() || it->is_null()) continue;
    if (!it->is_boolean())
      return Result<OpenOptions>::failure(std::string("option \"") + name +
                                          "\" must be true or false");
    *field = it->get<bool>();
  }
  return out;
}

// The open(2) flags of `options` (which do not read): writing only, and
// nothing that was not asked for (no truncation, no creation).
Result<int> open_flags(const OpenOptions& options) {
  if (!options.write && !options.append)
    return Result<int>::failure("open needs \"write\" or \"append\"");
  if (options.truncate && options.append)
    return Result<int>::failure("\"truncate\" and \"append\" exclude each other");
  int flags = O_WRONLY | O_CLOEXEC;
  if (options.append) flags |= O_APPEND;
  if (options.truncate) flags |= O_TRUNC;
  if (options.create_new)
    flags |= O_CREAT | O_EXCL;
  else if (options.create)
    flags |= O_CREAT;
  return flags;
}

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
// Bytes arrive as Base64 text in "data". Files opened by a page belong to
// it: they close when it goes away, and it may hold only a few at once.
class FileSystem final : public shell::Plugin {
 public:
  ~FileSystem() override {
    for (const auto& [rid, file] : open_) ::close(file.fd);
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
    bridge.on_page_gone([this](std::string_view window) { close_all(window); });
    return Status::ok();
  }

 private:
  struct OpenFile {
    std::string window;  // whose page opened it
    int fd = -1;
  };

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

  void write_file(const shell::Call& call, shell::Reply& reply) const {
    const auto path = allowed_path(call, reply);
    if (!path) return;
    const auto bytes = data_arg(call, reply);
    if (!bytes) return;
    // The whole file is written: replaced, unless appended to.
    const bool append = flag(call.args, "append");
    const int fd =
        ::open(path->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (fd < 0) return reply.fail("cannot write \"" + *path + "\": " + os_error(errno));
    Status st = write_all(fd, *bytes);
    if (::close(fd) != 0 && st) st = Status::error(os_error(errno));
    if (!st) return reply.fail("cannot write \"" + *path + "\": " + st.message());
    reply.ok();
  }

  void open(const shell::Call& call, shell::Reply& reply) {
    const auto path = allowed_path(call, reply);
    if (!path) return;
    const Result<OpenOptions> options = open_options(call.args);
    if (!options) return reply.error(CallError::Invalid, options.error());
    // The page is granted no file reads, not even of a file it picked.
    if (options.value().read)
      return reply.error(CallError::NotAllowed, "reading \"" + *path + "\" is not allowed");
    const Result<int> flags = open_flags(options.value());
    if (!flags) return reply.error(CallError::Invalid, flags.error());
    if (open_.size() >= kMaxOpenFiles)
      return reply.fail("cannot open \"" + *path + "\": " + std::to_string(kMaxOpenFiles) +
                        " files are open already");
    const int fd = ::open(path->c_str(), flags.value(), 0644);
    if (fd < 0) return reply.fail("cannot open \"" + *path + "\": " + os_error(errno));
    const std::uint64_t rid = next_rid_++;
    open_.emplace(rid, OpenFile{call.window, fd});
    reply.ok(rid);
  }

  std::optional<int> handle(const shell::Call& call, shell::Reply& reply) const {
    const auto rid = call.args.find("rid");
    if (rid == call.args.end() || !rid->is_number_unsigned()) {
      reply.error(CallError::Invalid, "\"rid\" must name an open file");
      return std::nullopt;
    }
    const auto it = open_.find(rid->get<std::uint64_t>());
    if (it == open_.end() || it->second.window != call.window) {
      reply.fail("no open file " + rid->dump());
      return std::nullopt;
    }
    return it->second.fd;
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

  void close_all(std::string_view window) {
    std::erase_if(open_, [window](const auto& entry) {
      if (entry.second.window != window) return false;
      ::close(entry.second.fd);
      return true;
    });
  }

  shell::App* app_ = nullptr;
  std::map<std::uint64_t, OpenFile> open_;
  std::uint64_t next_rid_ = 1;
};

}  // namespace

std::unique_ptr<shell::Plugin> file_system() { return std::make_unique<FileSystem>(); }

}  // namespace ovela::plugins
