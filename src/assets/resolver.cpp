/*
 * Turns a request path into a complete response. serve asks resolve for a table entry, unpacks its
 * Brotli data with decompress, and derives the media type and, for HTML, the security policy.
 * Everything after the lookup uses the entry's stored path, not the requested one. Failures come
 * back as a Result: either no entry at all or a stream that does not decode.
 */
#include "assets/resolver.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

#include "config/csp.h"

namespace ovela::assets {

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Brings a request to the table's form with a leading slash: "" and "/" become "/index.html", and
// "settings/" becomes "/settings". Only one trailing slash is removed.
std::string normalise(std::string_view request_path) {
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  if (request_path.empty()) request_path = "index.html";
  std::string path;
  if (request_path.front() != '/') path += '/';
  path += request_path;
  return path;
}

}  // namespace

const AssetEntry* resolve(const AssetTable& table, std::string_view request_path) {
  const std::string path = normalise(request_path);
  if (const AssetEntry* e = table.find(path)) return e;
  if (const AssetEntry* e = table.find(path + ".html")) return e;
  if (const AssetEntry* e = table.find(path + "/index.html")) return e;
  return table.find("/index.html");
}

// The first matching row wins, and case counts. The array size must equal the number of rows,
// since a spare row would have an empty extension, which matches every path that reaches it.
std::string_view media_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {".html", "text/html"},        {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".css", "text/css"},
      {".json", "application/json"}, {".webmanifest", "application/manifest+json"},
      {".woff2", "font/woff2"},      {".woff", "font/woff"},
      {".ttf", "font/ttf"},          {".otf", "font/otf"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},       {".webp", "image/webp"},
      {".gif", "image/gif"},         {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},      {".mp3", "audio/mpeg"},
      {".wasm", "application/wasm"}, {".txt", "text/plain"},
  }};
  for (const auto& [ext, type] : kTypes)
    if (ends_with(path, ext)) return type;
  return "application/octet-stream";
}

Result<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream) {
  using Out = std::vector<std::uint8_t>;
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return Result<Out>::failure("cannot create a Brotli decoder");
  Out out;
  // A first guess: 1000 bytes of input get 5024 of output, doubled to 10048 if that is too little.
  // The added 1024 keeps the size above zero for an empty stream, as doubling zero would never
  // grow.
  out.resize(stream.size() * 4 + 1024);
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t total = 0;
  BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (true) {
    std::size_t available_out = out.size() - total;
    // Recomputed on each pass because resize may move the buffer; `total` counts the bytes written
    // so far.
    std::uint8_t* next_out = out.data() + total;
    r = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out,
                                      nullptr);
    total = out.size() - available_out;
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
    out.resize(out.size() * 2);
  }
  // Success alone is not enough: input left over after the end of the stream is refused as
  // trailing bytes.
  const bool ok = r == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0;
  const char* reason =
      r == BROTLI_DECODER_RESULT_ERROR
          ? BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state))
          : (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT ? "truncated stream" : "trailing bytes");
  BrotliDecoderDestroyInstance(state);
  if (!ok) return Result<Out>::failure(std::string("corrupt Brotli stream: ") + reason);
  out.resize(total);
  return out;
}

Result<Served> serve(const AssetTable& table, std::string_view request_path,
                     const config::ContentSecurityPolicy& policy) {
  const AssetEntry* entry = resolve(table, request_path);
  if (!entry) return Result<Served>::failure("asset not found: " + std::string(request_path));
  auto bytes = decompress(entry->data);
  if (!bytes)
    return Result<Served>::failure("asset " + std::string(entry->path) + ": " + bytes.error());
  Served served;
  served.path = std::string(entry->path);
  served.body = std::move(bytes).value();
  served.media_type = std::string(media_type(entry->path));
  // When "/settings" is answered by "/index.html", the hashes must be those of "/index.html".
  // Other file types leave the policy empty.
  if (ends_with(entry->path, ".html")) {
    const auto hashes = table.hashes_for_page(entry->path);
    served.content_security_policy = config::render_policy(policy, hashes);
  }
  return served;
}

}  // namespace ovela::assets
