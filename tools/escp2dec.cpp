// escp2dec: decodes a printer byte stream into dot planes and previews.
//
//   escp2dec [options] STREAM
//     --packets            the stream is the spooler's packet stream
//     --model FILE         microweave model resource (type 4000, raw bytes)
//     --res FILE           the same, read from a resource file (name 256)
//     --mode ID --source S --type T
//                          print mode id (32 bits), paper source (0..4) and
//                          microweave type (0..3) to read from the model
//     --start N            head position at the start of a page, in rasters
//                          (0 or more)
//     --dpi X Y            page grid, 1 to 65535 each (default: the stream's
//                          ESC ( U unit)
// The nozzle pitch, dot spacing and dot depth are the stream's own (ESC ( D,
// ESC ( e, ESC i). A model resource is optional: it names the planes and
// head layout, and every place where the stream disagrees with it is
// reported as a damaged command.
//     --png PREFIX         writes PREFIX-<page>.png (1:1) and
//                          PREFIX-<page>-small.png (downscaled by --scale),
//                          each as a new file renamed over the old one when
//                          whole; an existing one must be a regular file (a
//                          symbolic link is refused, not followed); "-" is
//                          refused: no picture goes to standard output
//     --scale K            downscale factor of the small preview, 1 to 1024
//                          (default 8)
//     --summary            prints what was decoded
// Numbers are decimal or 0x hexadecimal; a value that begins with '-' is an
// option, never a value.
// Exit status: 0 when every byte belonged to a known command, 1 when not,
// 2 on a usage or file error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/resmgr.h"
#include "microweave/zoth_resource.h"
#include "tools/lib/escp2_decoder.h"
#include "tools/lib/tool_cli.h"

namespace {

bool ReadFile(const char* path, std::vector<std::uint8_t>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

constexpr char kTool[] = "escp2dec";
constexpr char kUsage[] =
    "usage: escp2dec [--packets] [--model FILE | --res FILE] [--mode ID --source S --type T]\n"
    "                [--start N]\n"
    "                [--dpi X Y] [--png PREFIX] [--scale K] [--summary] STREAM\n"
    "Decodes a printer byte stream into dot planes and previews.\n"
    "  --packets            the stream is the spooler's packet stream\n"
    "  --model FILE         microweave model resource (type 4000, raw bytes)\n"
    "  --res FILE           the same, read from a resource file (name 256)\n"
    "  --mode ID --source S --type T\n"
    "                       print mode id, paper source (0..4) and microweave type (0..3)\n"
    "  --start N            head position at the start of a page, in rasters (0 or more)\n"
    "  --dpi X Y            page resolution, 1 to 65535 each\n"
    "  --png PREFIX         writes PREFIX-<page>.png and PREFIX-<page>-small.png, each replaced\n"
    "                       only when whole and never through a symbolic link; PREFIX may not be\n"
    "                       \"-\": no picture is written to standard output\n"
    "  --scale K            downscale factor of the small preview, 1 to 1024 (default 8)\n"
    "  --summary            prints what was decoded\n"
    "  --help, -h           this text; --version  the release\n"
    "Exit status: 0 every byte known, 1 not, 2 a usage or file error.\n";

constexpr long kMaxScale = 1024;
constexpr long kMaxMode = 0xFFFFFFFFL;  // a 32-bit print mode id
constexpr long kMaxSource = 4;
constexpr long kMaxType = 3;
constexpr long kMaxStart = 0x7FFFFFFFL;
constexpr long kMaxDpi = 65535;

int Usage(const std::string& message = {}) { return qrtools::usageError(kTool, kUsage, message); }

// A whole decimal or 0x number in [lo, hi].
bool ParseNumber(const char* text, long lo, long hi, long& value) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
  value = v;
  return true;
}

// What a model resource's refusal of a print mode means.
std::string GeometryProblem(int rc) {
  switch (rc) {
    case RSC_ERR_NO_RESOURCE: return "the model resource is missing";
    case RSC_ERR_COMPRESSED: return "the model resource is compressed in a way not known";
    case RSC_ERR_NO_MODE: return "the model resource has no such print mode";
    case RSC_ERR_NO_PAPER_SOURCE: return "the print mode does not list this paper source";
    default: return "the model resource refuses it (result " + std::to_string(rc) + ")";
  }
}


int Run(int argc, char** argv) {
  qrtools::EscpDecodeOptions options;
  qrtools::EscpGeometry geometry;
  const char* model = nullptr;
  const char* resFile = nullptr;
  const char* stream = nullptr;
  std::string png;
  long mode = 0, source = 0, type = 0, start = 0, scale = 8, dpiX = 0, dpiY = 0;
  bool summary = false;
  struct NumberOption {
    const char* name;
    long lo, hi;
    long* value;
  };
  const NumberOption numbers[] = {
      {"--mode", 0, kMaxMode, &mode}, {"--source", 0, kMaxSource, &source}, {"--type", 0, kMaxType, &type},
      {"--start", 0, kMaxStart, &start}, {"--scale", 1, kMaxScale, &scale},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (const int r = qrtools::answerCommonOption(a, kTool, kUsage); r >= 0) return r;
    // An option's value is never an option: "--png --help" lacks its prefix.
    auto value = [&](const char*& out) {
      if (i + 1 >= argc || qrtools::isOption(argv[i + 1])) return false;
      out = argv[++i];
      return true;
    };
    auto number = [&](long lo, long hi, long& out) {
      const char* text = nullptr;
      if (!value(text)) return Usage(a + " needs a value");
      if (!ParseNumber(text, lo, hi, out))
        return Usage(a + " takes " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " + text);
      return 0;
    };
    const NumberOption* numeric = nullptr;
    for (const NumberOption& o : numbers)
      if (a == o.name) numeric = &o;
    const char* v = nullptr;
    if (numeric != nullptr) {
      if (const int r = number(numeric->lo, numeric->hi, *numeric->value)) return r;
    } else if (a == "--dpi") {
      if (const int r = number(1, kMaxDpi, dpiX)) return r;
      if (const int r = number(1, kMaxDpi, dpiY)) return r;
    } else if (a == "--packets") {
      options.packets = true;
    } else if (a == "--summary") {
      summary = true;
    } else if (a == "--model" || a == "--res" || a == "--png") {
      if (!value(v)) return Usage(a + " needs a value");
      if (a == "--model") model = v;
      else if (a == "--res") resFile = v;
      else if (const std::string refused = qrtools::standardOutputRefused(v, a); !refused.empty()) return Usage(refused);
      else png = v;
    } else if (qrtools::isOption(a)) return Usage("unknown option " + a);
    else if (stream == nullptr) stream = argv[i];
    else return Usage("one stream only");
  }
  if (stream == nullptr) return Usage("no stream given");
  for (const char* in : {model, resFile, stream}) {
    if (in == nullptr) continue;
    if (const std::string problem = qrtools::inputProblem(in); !problem.empty()) {
      std::fprintf(stderr, "escp2dec: %s\n", problem.c_str());
      return 2;
    }
  }
  if (model != nullptr || resFile != nullptr) {
    std::vector<std::uint8_t> bytes;
    if (model != nullptr && !ReadFile(model, bytes)) {
      std::fprintf(stderr, "escp2dec: cannot read %s\n", model);
      return 2;
    }
    if (model == nullptr) {
      if (qrn_resLoadFile(resFile) != 0) {
        std::fprintf(stderr, "escp2dec: cannot read %s\n", resFile);
        return 2;
      }
      {
        const QrnResourceBlock block = qrn_GetResourceBlock(256, 4000);
        if (block) bytes.assign(block.data(), block.data() + block.size());
      }
      qrn_resUnLoadFile();
      if (bytes.empty()) {
        std::fprintf(stderr, "escp2dec: %s holds no model resource (type 4000, name 256)\n", resFile);
        return 2;
      }
    }
    if (const int rc = qrtools::LoadEscpGeometry(bytes, static_cast<std::uint32_t>(mode),
                                                 static_cast<std::uint32_t>(source), static_cast<int>(type), &geometry)) {
      std::fprintf(stderr, "escp2dec: print mode %ld (0x%lx), paper source %ld, microweave type %ld: %s\n", mode,
                   static_cast<unsigned long>(mode), source, type, GeometryProblem(rc).c_str());
      return 2;
    }
  }
  geometry.startPosition = static_cast<int>(start);
  geometry.columnDpi = static_cast<int>(dpiX);
  geometry.rowDpi = static_cast<int>(dpiY);
  std::vector<std::uint8_t> data;
  if (!ReadFile(stream, data)) {
    std::fprintf(stderr, "escp2dec: cannot read %s\n", stream);
    return 2;
  }
  const qrtools::EscpDecodeResult result = qrtools::DecodeEscp(data.data(), data.size(), geometry, options);
  if (summary || !result.ok()) std::fputs(qrtools::SummarizeEscp(result).c_str(), stdout);
  if (!png.empty()) {
    for (std::size_t p = 0; p < result.pages.size(); ++p) {
      const std::string base = png + "-" + std::to_string(p + 1);
      for (const long k : {1L, scale}) {
        const std::vector<std::uint8_t> bytes = qrtools::EncodePng(qrtools::RenderPreview(result.pages[p], static_cast<int>(k)));
        std::string error;
        if (!qrtools::replaceFile(base + (k == 1 ? ".png" : "-small.png"), bytes.data(), bytes.size(), error)) {
          std::fprintf(stderr, "escp2dec: %s\n", error.c_str());
          return 2;
        }
      }
    }
  }
  return result.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return qrtools::runGuarded(kTool, Run, argc, argv, 2); }
