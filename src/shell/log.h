#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ovela::shell {

// Severity, most severe first. A logger at a level passes that level and
// everything more severe.
enum class Level : std::uint8_t { Error = 1, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);

// One record as a line: "[date][time][target][LEVEL] message\n", in UTC.
// Control characters of the target and message are written as escapes (a
// line break as the two characters \n, ESC as \u001b), so a record is
// always one line.
std::string format_record(std::chrono::system_clock::time_point when, std::string_view target,
                          Level level, std::string_view message);

// The log file: appended to, and begun anew (never rotated into a second
// file) when a write would take a non-empty file past the limit.
class LogFile {
 public:
  // Opens `path`, creating its directory. A file already at or over the
  // limit is replaced; a smaller one is appended to.
  static std::optional<LogFile> open(const std::filesystem::path& path, std::uintmax_t limit);

  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  LogFile(LogFile&& other) noexcept;
  LogFile& operator=(LogFile&& other) noexcept;
  ~LogFile();

  // Writes `text` whole; a failure is dropped (the log has nowhere to say it).
  void write(std::string_view text);
  [[nodiscard]] std::uintmax_t size() const { return size_; }

 private:
  LogFile(std::filesystem::path path, std::uintmax_t limit, std::FILE* file, std::uintmax_t size);
  bool restart();

  std::filesystem::path path_;
  std::uintmax_t limit_ = 0;
  std::FILE* file_ = nullptr;
  std::uintmax_t size_ = 0;
};

struct LogSettings {
  Level level = Level::Info;
  bool to_stdout = true;
  std::optional<std::filesystem::path> file;  // no file when empty
  std::uintmax_t file_limit = 40000;
  std::function<std::chrono::system_clock::time_point()> clock = std::chrono::system_clock::now;
};

// The native log: filters by level and writes each record to its outputs,
// one writer at a time.
class Logger {
 public:
  explicit Logger(LogSettings settings);

  [[nodiscard]] bool enabled(Level level) const { return level <= settings_.level; }
  void log(Level level, std::string_view target, std::string_view message);

 private:
  LogSettings settings_;
  std::optional<LogFile> file_;
  std::mutex mutex_;
};

}  // namespace ovela::shell
