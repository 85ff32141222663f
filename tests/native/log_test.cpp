/*
 * Checks the log from the text of one record up to the file on disk: format_record makes a line
 * from a time, target, level and message, Logger drops the lower levels and writes to a file, and
 * LogFile keeps that file within a size limit. Times are fixed, passed in directly or through the
 * clock setting, so the expected text does not depend on when the tests run. Tests that write
 * files use a fresh directory each, which is what makes counting its files meaningful.
 */
#include "shell/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace ovela::shell;

namespace {

// Owns a new directory and deletes it with its contents at the end of the scope. The tests declare
// it before the logger or log file, so it is destroyed after them.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/ovela-log-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path_); }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t files_in(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

std::chrono::system_clock::time_point at(std::int64_t epoch_seconds) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(epoch_seconds));
}

}  // namespace

TEST(LogFormat, LineHasUtcDateTimeTargetAndLevel) {
  struct Case {
    std::int64_t when;
    Level level;
    const char* expected;
  };
  // The second value is 20810 days and 79919 seconds, which is 22:11:59. The third is exactly
  // 11016 days, midnight on the leap day of 2000, a century year that does have one.
  const Case cases[] = {
      {0, Level::Info, "[1970-01-01][00:00:00][app_lib][INFO] hello\n"},
      {1798063919, Level::Warn, "[2026-12-23][22:11:59][app_lib][WARN] hello\n"},
      {951782400, Level::Error, "[2000-02-29][00:00:00][app_lib][ERROR] hello\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_record(at(c.when), "app_lib", c.level, "hello"), c.expected);
}

TEST(LogFormat, ControlCharactersCannotForgeARecord) {
  using namespace std::string_literals;
  struct Case {
    // A std::string because one message contains a zero byte, where a C string would end; the s
    // suffix on that literal keeps what follows the zero.
    std::string message;
    const char* written;
  };
  const Case cases[] = {
      {"a\n[2026-01-01][00:00:00][x][ERROR] forged", "a\\n[2026-01-01][00:00:00][x][ERROR] forged"},
      {"cr\r[x]", "cr\\r[x]"},
      {"tab\there", "tab\\there"},
      {"esc \x1b[31mred", "esc \\u001b[31mred"},
      {"nul \0 del \x7f"s, "nul \\u0000 del \\u007f"},
      {"next line \xc2\x85 after", "next line \\u0085 after"},
      {"plain é ✓ \\n stays", "plain é ✓ \\n stays"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string line = format_record(at(0), "app_lib", Level::Warn, c.message);
    EXPECT_EQ(line, std::string("[1970-01-01][00:00:00][app_lib][WARN] ") + c.written + "\n");
    // The one line break left is the record's own end, so reading line by line gives one record
    // per line.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  }
  // The target too.
  EXPECT_EQ(format_record(at(0), "a\nb", Level::Info, "m"),
            "[1970-01-01][00:00:00][a\\nb][INFO] m\n");
}

TEST(LogFormat, TimestampIgnoresLocalTimeZone) {
  // At UTC+14 this moment is 12:11:59 on the 24th, so local time would show in both the date and
  // the hour.
  setenv("TZ", "Pacific/Kiritimati", 1);  // UTC+14
  tzset();
  EXPECT_EQ(format_record(at(1798063919), "t", Level::Info, "m"),
            "[2026-12-23][22:11:59][t][INFO] m\n");
  // TZ belongs to the whole process, so it is removed again for the tests that follow, and tzset
  // makes the C library take note.
  unsetenv("TZ");
  tzset();
}

TEST(Logger, PassesInfoAndAboveOnly) {
  TempDir dir;
  LogSettings s;
  s.to_stdout = false;
  s.file = dir.path() / "Ovela.log";
  s.clock = [] { return at(0); };
  Logger log(s);
  log.log(Level::Error, "a", "error");
  log.log(Level::Warn, "a", "warn");
  log.log(Level::Info, "a", "info");
  log.log(Level::Debug, "a", "debug");
  log.log(Level::Trace, "a", "trace");
  // Read while the logger is still alive, so records must reach the file without waiting for its
  // destruction.
  const std::string text = read(*s.file);
  EXPECT_NE(text.find("[ERROR] error"), std::string::npos);
  EXPECT_NE(text.find("[WARN] warn"), std::string::npos);
  EXPECT_NE(text.find("[INFO] info"), std::string::npos);
  EXPECT_EQ(text.find("debug"), std::string::npos);
  EXPECT_EQ(text.find("trace"), std::string::npos);
  const std::regex line(
      R"(^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[[^\]]+\]\[(ERROR|WARN|INFO)\] .*$)");
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) EXPECT_TRUE(std::regex_match(l, line)) << l;
}

// Size rule: a write that would take a non-empty file past the limit begins
// the file anew; only one file ever exists.
TEST(LogFile, SizeRule) {
  struct Case {
    const char* name;
    std::size_t existing;     // bytes left from an earlier run
    std::size_t record;       // bytes of the next record
    std::size_t expect_size;  // file size afterwards
    bool expect_old_kept;
  };
  // The limit itself is allowed: 39950 + 50 = 40000 is kept, while 39951 + 50 = 40001 leaves just
  // the new 50 bytes.
  const Case cases[] = {
      {"append below the limit", 100, 50, 150, true},
      {"reach the limit exactly", 39950, 50, 40000, true},
      {"one byte past restarts", 39951, 50, 50, false},
      {"file at the limit is replaced at start", 40000, 10, 10, false},
      {"file over the limit is replaced at start", 45000, 10, 10, false},
      {"oversize record into an empty file is written whole", 0, 50000, 50000, false},
      {"oversize record after content restarts then writes whole", 10, 50000, 50000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir.path() / "Ovela.log";
    // Old bytes are 'o' and new ones 'n', so finding an 'o' later tells whether the earlier
    // content survived. For size 0 no file exists before open.
    if (c.existing > 0) std::ofstream(path, std::ios::binary) << std::string(c.existing, 'o');
    auto file = LogFile::open(path, 40000);
    ASSERT_TRUE(file.has_value());
    file->write(std::string(c.record, 'n'));
    const std::string text = read(path);
    EXPECT_EQ(text.size(), c.expect_size);
    EXPECT_EQ(text.find('o') != std::string::npos, c.expect_old_kept);
    EXPECT_EQ(files_in(dir.path()), 1u);
  }
}

TEST(LogFile, KeepsRestartingOverManyRecords) {
  TempDir dir;
  const fs::path path = dir.path() / "Ovela.log";
  auto file = LogFile::open(path, 1000);
  ASSERT_TRUE(file.has_value());
  // Ten records of 100 bytes fill the limit exactly and the eleventh starts anew, so 100 records
  // restart the file nine times.
  for (int i = 0; i < 100; ++i) {
    file->write(std::string(99, 'x') + "\n");
    ASSERT_LE(fs::file_size(path), 1000u);
    ASSERT_EQ(files_in(dir.path()), 1u);
  }
}

// Neither "a" nor "logs" exists yet, so open has to create more than one level.
TEST(LogFile, CreatesTheLogDirectory) {
  TempDir dir;
  const fs::path path = dir.path() / "a" / "logs" / "Ovela.log";
  auto file = LogFile::open(path, 40000);
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(fs::exists(path));
}
