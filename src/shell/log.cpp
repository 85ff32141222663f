/*
 * Turns log calls into single-line records and writes them to standard output and a size-limited
 * file. Logger::log drops a record its level excludes, has format_record build the line, then
 * hands it to the outputs under a mutex. LogFile keeps its own byte count, taken from the file at
 * open and raised by each write, and uses it to decide when to begin the file anew.
 */
#include "shell/log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

namespace ovela::shell {

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "INFO";
}

namespace {

// Appends `text` with every control character written as an escape, so that
// no record can end its line early and forge the next one.
void append_one_line(std::string& line, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // C1 controls (U+0080 to U+009F) in UTF-8: 0xC2 then 0x80 to 0x9F.
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    // Other bytes from 0x80 up pass unchanged, so ordinary UTF-8 text stays readable.
    if (c >= 0x20 && c != 0x7F && !c1) {
      line += static_cast<char>(c);
      continue;
    }
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else {
      const unsigned code = c1 ? static_cast<unsigned char>(text[++i]) : c;
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", code);
      line += escape;
    }
  }
}

}  // namespace

std::string format_record(std::chrono::system_clock::time_point when, std::string_view target,
                          Level level, std::string_view message) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  // gmtime_r fills the local tm instead of shared static storage, which matters because
  // Logger::log formats before it takes its lock.
  gmtime_r(&seconds, &utc);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  std::string line;
  line.reserve(40 + target.size() + message.size());
  line += stamp;
  line += '[';
  append_one_line(line, target);
  line += "][";
  line += level_name(level);
  line += "] ";
  append_one_line(line, message);
  line += '\n';
  return line;
}

LogFile::LogFile(std::filesystem::path path, std::uintmax_t limit, std::FILE* file,
                 std::uintmax_t size)
    : path_(std::move(path)), limit_(limit), file_(file), size_(size) {}

LogFile::LogFile(LogFile&& other) noexcept
    : path_(std::move(other.path_)),
      limit_(other.limit_),
      file_(std::exchange(other.file_, nullptr)),
      size_(other.size_) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
  if (this != &other) {
    if (file_) std::fclose(file_);
    path_ = std::move(other.path_);
    limit_ = other.limit_;
    // The source is left with a null file_, so its destructor does not close the same stream
    // again.
    file_ = std::exchange(other.file_, nullptr);
    size_ = other.size_;
  }
  return *this;
}

LogFile::~LogFile() {
  if (file_) std::fclose(file_);
}

std::optional<LogFile> LogFile::open(const std::filesystem::path& path, std::uintmax_t limit) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  // On error, as for a file that does not exist yet, file_size returns the largest uintmax_t,
  // which would pass for a file over the limit.
  if (ec) size = 0;
  const bool replace = size >= limit && size > 0;
  if (replace) {
    std::filesystem::remove(path, ec);
    size = 0;
  }
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return std::nullopt;
  return LogFile(path, limit, file, size);
}

// Begins the file anew. If it cannot be reopened, file_ stays null and size_ is 0, so later writes
// skip this call and return at their null check.
bool LogFile::restart() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::error_code ec;
  std::filesystem::remove(path_, ec);
  file_ = std::fopen(path_.c_str(), "wb");
  size_ = 0;
  return file_ != nullptr;
}

void LogFile::write(std::string_view text) {
  // With a limit of 40000 and 39950 bytes written, a 50-byte record still fits and a 51-byte one
  // restarts the file. An empty file takes a record of any length, so one longer than the limit is
  // still written whole.
  if (size_ > 0 && size_ + text.size() > limit_) {
    if (!restart()) return;
  }
  if (!file_) return;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), file_);
  std::fflush(file_);
  size_ += written;
}

Logger::Logger(LogSettings settings) : settings_(std::move(settings)) {
  // If the file cannot be opened, file_ stays empty and the logger goes on with standard output
  // alone.
  if (settings_.file) file_ = LogFile::open(*settings_.file, settings_.file_limit);
}

void Logger::log(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level)) return;
  const std::string line = format_record(settings_.clock(), target, level, message);
  // Taken after formatting, so the clock may run on several threads at once. It keeps records from
  // interleaving and guards LogFile's size_ and stream pointer, which have no lock of their own.
  std::lock_guard lock(mutex_);
  if (settings_.to_stdout) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  if (file_) file_->write(line);
}

}  // namespace ovela::shell
