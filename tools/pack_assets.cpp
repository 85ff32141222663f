// Turns the front-end build output into the embedded asset table: one
// Brotli stream per file in one blob, a perfect-hash index over the paths,
// and the security-policy hashes of every script and of each page's inline
// scripts. Run by the build; see CMakeLists.txt.
//
//   pack_assets <dist-dir> <out-dir> [--quality N]

#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/phf_build.h"

namespace fs = std::filesystem;
using ovela::assets::build_phf;
using ovela::assets::PhfLayout;

namespace {

struct File {
  std::string path;  // "/assets/x.js"
  std::string bytes;
  std::string compressed;
};

bool ends_with(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool is_script(const std::string& path) {
  return ends_with(path, ".js") || ends_with(path, ".mjs");
}

bool is_text(const std::string& path) {
  for (const char* ext : {".html", ".js", ".mjs", ".css", ".json", ".svg", ".txt", ".webmanifest"})
    if (ends_with(path, ext)) return true;
  return false;
}

std::string policy_hash(std::string_view text) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(text.data()),
                    static_cast<gssize>(text.size()));
  guint8 digest[32];
  gsize len = sizeof digest;
  g_checksum_get_digest(sum, digest, &len);
  g_checksum_free(sum);
  gchar* b64 = g_base64_encode(digest, len);
  std::string out = std::string("'sha256-") + b64 + "'";
  g_free(b64);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The bodies of the scripts written inside an HTML page (tags without src).
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> out;
  const std::string text = lower(html);
  std::size_t pos = 0;
  while ((pos = text.find("<script", pos)) != std::string::npos) {
    const std::size_t after = pos + 7;
    if (after < text.size() && !std::isspace(static_cast<unsigned char>(text[after])) &&
        text[after] != '>') {
      pos = after;
      continue;
    }
    const std::size_t tag_end = text.find('>', after);
    if (tag_end == std::string::npos) break;
    const std::string attrs = text.substr(after, tag_end - after);
    const std::size_t close = text.find("</script", tag_end + 1);
    if (close == std::string::npos) break;
    bool has_src = false;
    for (std::size_t a = attrs.find("src"); a != std::string::npos; a = attrs.find("src", a + 3)) {
      const bool starts = a == 0 || std::isspace(static_cast<unsigned char>(attrs[a - 1]));
      std::size_t e = a + 3;
      while (e < attrs.size() && std::isspace(static_cast<unsigned char>(attrs[e]))) ++e;
      if (starts && e < attrs.size() && attrs[e] == '=') has_src = true;
    }
    if (!has_src) out.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    pos = close + 8;
  }
  return out;
}

std::string compress(const File& f, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(f.bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  const int window = f.bytes.size() > (1u << 22) ? 24 : 22;
  const BrotliEncoderMode mode = is_text(f.path) ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC;
  if (!BrotliEncoderCompress(quality, window, mode, f.bytes.size(),
                             reinterpret_cast<const uint8_t*>(f.bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    return {};
  out.resize(size);
  return out;
}

std::string cxx_string(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || std::string_view("/._-+~@ ").find(c) != std::string_view::npos) {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", u);
      out += buf;
    }
  }
  return out + "\"";
}

void write_displacements(std::ostream& o, const char* name, const PhfLayout& l) {
  if (l.displacements.empty()) return;
  o << "constexpr Displacement " << name << "[] = {\n";
  for (const auto& d : l.displacements) o << "    {" << d.d1 << "u, " << d.d2 << "u},\n";
  o << "};\n";
}

std::string span_of(const char* name, std::size_t count) {
  return count == 0 ? std::string("{}") : std::string(name);
}

bool write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

int fail(const std::string& message) {
  std::cerr << "pack_assets: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: pack_assets <dist-dir> <out-dir> [--quality N]");
  const fs::path dist = argv[1];
  const fs::path out_dir = argv[2];
  int quality = 11;
  for (int i = 3; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--quality") quality = std::clamp(std::atoi(argv[i + 1]), 0, 11);

  std::error_code ec;
  if (!fs::is_directory(dist, ec))
    return fail("the front-end output directory " + dist.string() +
                " is missing: build the front end first (npm run build:web)");

  std::vector<File> files;
  for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    File f;
    f.path = "/" + fs::relative(it->path(), dist).generic_string();
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    f.bytes = buf.str();
    files.push_back(std::move(f));
  }
  if (ec) return fail("cannot read " + dist.string() + ": " + ec.message());
  if (files.empty())
    return fail("the front-end output directory " + dist.string() +
                " is empty: build the front end first (npm run build:web)");
  if (std::none_of(files.begin(), files.end(),
                   [](const File& f) { return f.path == "/index.html"; }))
    return fail(dist.string() + " has no index.html: the front-end build is incomplete");
  std::sort(files.begin(), files.end(),
            [](const File& a, const File& b) { return a.path < b.path; });

  // Compress in parallel; quality 11 is slow on the large chunks.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const unsigned workers = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (std::size_t i = next++; i < files.size(); i = next++) {
        files[i].compressed = compress(files[i], quality);
        if (files[i].compressed.empty()) failed = true;
      }
    });
  for (auto& t : pool) t.join();
  if (failed) return fail("Brotli compression failed");

  // Hashes.
  std::vector<std::string> script_hashes;
  struct Page {
    std::string path;
    std::vector<std::string> hashes;
  };
  std::vector<Page> pages;
  for (const File& f : files) {
    if (is_script(f.path)) script_hashes.push_back(policy_hash(f.bytes));
    if (ends_with(f.path, ".html")) {
      Page p{f.path, {}};
      for (const auto& body : inline_scripts(f.bytes)) p.hashes.push_back(policy_hash(body));
      if (!p.hashes.empty()) pages.push_back(std::move(p));
    }
  }
  std::sort(script_hashes.begin(), script_hashes.end());
  script_hashes.erase(std::unique(script_hashes.begin(), script_hashes.end()), script_hashes.end());

  std::vector<std::string> paths;
  for (const File& f : files) paths.push_back(f.path);
  auto file_layout = build_phf(paths);
  std::vector<std::string> page_paths;
  for (const Page& p : pages) page_paths.push_back(p.path);
  auto page_layout = build_phf(page_paths, 0x5041474553ULL);
  if (!file_layout || !page_layout) return fail("no perfect hash found for the paths");

  // The blob, in hash order.
  std::string blob;
  std::vector<std::pair<std::size_t, std::size_t>> ranges(files.size());
  for (const std::size_t i : file_layout->order) {
    ranges[i] = {blob.size(), files[i].compressed.size()};
    blob += files[i].compressed;
  }

  std::ostringstream src;
  src << "// Generated by pack_assets from the front-end build. Do not edit.\n"
         "#include \"assets/asset_table.h\"\n\n"
         "extern \"C\" const unsigned char ovela_assets_blob[];\n\n"
         "namespace ovela::assets {\nnamespace {\n\n";
  write_displacements(src, "kFileDisplacements", *file_layout);
  src << "const AssetEntry kFiles[] = {\n";
  for (const std::size_t i : file_layout->order)
    src << "    {" << cxx_string(files[i].path) << ", {reinterpret_cast<const std::uint8_t*>("
        << "ovela_assets_blob) + " << ranges[i].first << "u, " << ranges[i].second << "u}},\n";
  src << "};\n";
  if (!script_hashes.empty()) {
    src << "const ContentHash kGlobalHashes[] = {\n";
    for (const auto& h : script_hashes) src << "    {HashKind::Script, " << cxx_string(h) << "},\n";
    src << "};\n";
  }
  std::size_t inline_count = 0;
  for (const Page& p : pages) inline_count += p.hashes.size();
  if (inline_count > 0) {
    src << "const ContentHash kInlineHashList[] = {\n";
    for (const std::size_t i : page_layout->order)
      for (const auto& h : pages[i].hashes)
        src << "    {HashKind::Script, " << cxx_string(h) << "},\n";
    src << "};\n";
    write_displacements(src, "kPageDisplacements", *page_layout);
    src << "const InlineHashes kPages[] = {\n";
    std::size_t offset = 0;
    for (const std::size_t i : page_layout->order) {
      src << "    {" << cxx_string(pages[i].path) << ", {kInlineHashList + " << offset << ", "
          << pages[i].hashes.size() << "}},\n";
      offset += pages[i].hashes.size();
    }
    src << "};\n";
  }
  src << "\nconst AssetTable kTable{\n"
      << "    {" << file_layout->key << "ull, kFileDisplacements, kFiles},\n"
      << "    " << span_of("kGlobalHashes", script_hashes.size()) << ",\n"
      << "    {" << page_layout->key << "ull, " << span_of("kPageDisplacements", inline_count)
      << ", " << span_of("kPages", inline_count) << "},\n};\n\n"
      << "}  // namespace\n\nconst AssetTable& embedded_assets() { return kTable; }\n\n"
      << "}  // namespace ovela::assets\n";

  const fs::path bin = fs::absolute(out_dir / "assets.bin");
  std::ostringstream asm_src;
  asm_src << "/* Generated by pack_assets. Do not edit. */\n"
             "    .section .rodata\n    .balign 16\n"
             "    .global ovela_assets_blob\n    .type ovela_assets_blob, @object\n"
             "ovela_assets_blob:\n    .incbin \""
          << bin.generic_string() << "\"\n    .byte 0\n"
          << "    .size ovela_assets_blob, . - ovela_assets_blob\n"
             "    .section .note.GNU-stack,\"\",@progbits\n";

  fs::create_directories(out_dir, ec);
  if (!write_file(bin, blob) || !write_file(out_dir / "assets_index.cpp", src.str()) ||
      !write_file(out_dir / "assets_blob.S", asm_src.str()))
    return fail("cannot write to " + out_dir.string());

  std::size_t raw = 0;
  for (const File& f : files) raw += f.bytes.size();
  std::cout << "pack_assets: " << files.size() << " files, " << raw << " bytes -> " << blob.size()
            << " bytes, " << script_hashes.size() << " script hashes, " << inline_count
            << " inline\n";
  return 0;
}
