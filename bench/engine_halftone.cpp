// One group of two 7200-pixel RGB lines through the engine's exported
// halftone call (conversion and binarization), for 4 and 8 inks, 1- and
// 2-bit dots, ordered dither (type 3) and hybrid error diffusion (type 6),
// beside the conversion-only call and the bare 3D conversion kernel on the
// same LUT records, so that the controller's overhead per line shows.
// Counter ns_px_ink: nanoseconds per pixel per ink.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/HVN8Api.h"
#include "engine/HVN8ApiInstance.h"
#include "tools/lib/dither_matrix.h"
#include "tools/lib/engine_host.h"
#include "tools/lib/lut_resource.h"
#include "tools/lib/print_mode_index.h"
#include "tools/lib/sml_resources.h"

namespace {

// Pixels per input line; the output buffers are sized from it, at 2 * kWidth + 16 bytes each.
constexpr int kWidth = 7200;

using Resources = std::map<int, std::vector<std::uint8_t>>;

// Resource callback: the user pointer is the Job's own map, so a lookup returns a pointer into
// that map's storage. For an unknown id it returns null and leaves *size untouched.
void* GetResource(void* user, unsigned int* size, int id, int) {
  const auto& res = *static_cast<const Resources*>(user);
  auto it = res.find(id);
  if (it == res.end()) return nullptr;
  *size = static_cast<unsigned int>(it->second.size());
  return const_cast<std::uint8_t*>(it->second.data());
}
// Does nothing, because the bytes belong to the Resources map and are freed with the Job.
void FreeResource(void*, void*) {}

// Ink set 1 (CMYK, LUT order 1 2 3 0) or 9 (eight inks, LUT order
// 1 4 2 5 3 0 7 11, output order 1 2 3 0 4 5 7 11).
struct InkSet {
  int id;
  std::vector<std::uint8_t> lutCodes;
  std::vector<int> outputCodes;
};
const InkSet kInk4{1, {1, 2, 3, 0}, {1, 2, 3, 0}};
const InkSet kInk8{9, {1, 4, 2, 5, 3, 0, 7, 11}, {1, 2, 3, 0, 4, 5, 7, 11}};

// Builds the resource map by id: 0 is a print mode index with one row each for Dither and HybridED
// at the given bit depth, 1 is a 17-point LUT in the ink set's LUT order, and 2 is the SML in
// output order (3 for 2-bit dots, 1 otherwise). Ids 4, 10 and 5 hold the dither switch, a 64x64
// threshold matrix and the offset rules.
Resources MakeSet(const InkSet& ink, int bits) {
  Resources r;
  qrtools::PrintModeIndexBuilder index;
  for (const char* ht : {"Dither", "HybridED"}) {
    qrtools::PrintModeRow row;
    row.sml2Id = "-1";
    row.halftone = ht;
    row.dotMode = std::to_string(bits);
    row.colorDbG0 = row.colorDbG255 = "100";
    index.Row(row);
  }
  const std::string text = index.Build();
  // The index text is stored without a terminating null.
  r[0] = {text.begin(), text.end()};
  r[1] = qrtools::lutPresetRgb(17, ink.lutCodes).build();
  r[2] = qrtools::BuildSmlResource(qrtools::SmlPreset(ink.outputCodes, bits == 2 ? 3 : 1));
  r[4] = qr_tools::DitherSwitchResource({std::vector<int>(12, 10)});
  r[10] = qr_tools::ThresholdMatrixResource(64, 64, qr_tools::DitherMatrix::Permutation(64, 64, 3));
  r[5] = qr_tools::DitherOffsetResource(qr_tools::OffsetRules8());
  return r;
}

// Owns everything the engine instance reads. `instance` stays null if creation fails, and every
// benchmark checks that before timing.
struct Job {
  Resources res;
  void* instance = nullptr;
  int inks = 0;
  std::vector<std::uint8_t> lines[2];
  std::vector<std::vector<std::uint8_t>> out;
  std::vector<unsigned char*> outPtr;
  const void* in[6] = {};

  // `res` is initialised first, and the callbacks pass `&res` as user data, so GetResource serves
  // this Job's map.
  Job(const InkSet& ink, int bits, int type) : res(MakeSet(ink, bits)) {
    _HVN_CALLBACK_FUNC cb{qrtools::engine_host::Calloc,
                          qrtools::engine_host::Free,
                          GetResource,
                          FreeResource,
                          &res,
                          std::memcpy,
                          std::memset,
                          std::memcmp,
                          std::strcpy,
                          std::strcmp,
                          std::strncmp,
                          std::strlen,
                          std::atoi};
    const _HVN_IMAGE_INFO image{3, 1, 3, 0, kWidth};
    const _HVN_HALFTONE_INFO ht{ink.id, 0, 0, 0, type, 720, 720, bits, 0, 1, 0};
    // On failure the constructor returns early, leaving inks at 0 and the buffers empty.
    if (A_QrhtHVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1) != 0) return;
    const int sw[2] = {0, 0};
    A_QrhtHVN_StartPage(instance, sw);
    inks = static_cast<int>(ink.outputCodes.size());
    // A photo-like mix: smooth ramps with a fine texture.
    for (int l = 0; l < 2; ++l) {
      for (int x = 0; x < kWidth; ++x) {
        lines[l].push_back(static_cast<std::uint8_t>(x * 255 / kWidth));
        lines[l].push_back(static_cast<std::uint8_t>((x * 7 + l * 31) & 255));
        lines[l].push_back(static_cast<std::uint8_t>(255 - (x * 3 & 255)));
      }
    }
    for (int l = 0; l < 2; ++l) {
      // The lines are packed RGB, so in[3l + c] points at channel c of line l, with the pixels 3
      // bytes apart.
      for (int c = 0; c < 3; ++c) in[3 * l + c] = lines[l].data() + c;
    }
    // There is one buffer per ink per line. For 8 inks that gives 16 buffers of 14416 bytes each.
    out.assign(2 * static_cast<std::size_t>(inks), std::vector<std::uint8_t>(2 * kWidth + 16));
    for (auto& o : out) outPtr.push_back(o.data());
  }
  ~Job() { A_QrhtHVN_DeleteInstance(instance); }
};

// Time per pixel per ink of a call on two lines.
void PerPixelInk(benchmark::State& state, const Job& job) {
  // Each iteration counts 2 * kWidth * inks pixel-inks (115200 for 8 inks). The rate over the run
  // is then inverted into time per pixel per ink.
  state.counters["ns_px_ink"] =
      benchmark::Counter(2.0 * kWidth * job.inks,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Any count other than 8 selects the 4-ink set.
const InkSet& Ink(int n) { return n == 8 ? kInk8 : kInk4; }

void BM_Halftone(benchmark::State& state) {
  Job job(Ink(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)),
          static_cast<int>(state.range(2)));
  if (job.instance == nullptr) {
    state.SkipWithError("instance not created");
    return;
  }
  int line = 0;
  for (auto _ : state) {
    int placed = 0;
    A_QrhtHVN_Halftone(job.instance, job.outPtr.data(), &placed, job.in, nullptr, 0, kWidth, 2,
                       line);
    // The line number steps by 2 and wraps at 16 bits: 65534 + 2 = 65536, and 65536 & 0xFFFF gives
    // 0.
    line = (line + 2) & 0xFFFF;
    benchmark::DoNotOptimize(job.out[0].data());
  }
  PerPixelInk(state, job);
}

void BM_ConvertOnly(benchmark::State& state) {
  // Fixed at 2-bit dots and ordered dither, so only the ink count varies.
  Job job(Ink(static_cast<int>(state.range(0))), 2, 3);
  if (job.instance == nullptr) {
    state.SkipWithError("instance not created");
    return;
  }
  int line = 0;
  for (auto _ : state) {
    int start = 0, length = 0;
    A_QrhtHVN_ConvertColor(job.instance, job.outPtr.data(), &start, &length, job.in, nullptr, 0,
                           kWidth, 2, line);
    line = (line + 2) & 0xFFFF;
    benchmark::DoNotOptimize(job.out[0].data());
  }
  PerPixelInk(state, job);
}

// The plain two-line kernel the controller chose, called directly on the
// instance's records and intermediate data.
void BM_KernelOnly(benchmark::State& state) {
  Job job(Ink(static_cast<int>(state.range(0))), 2, 3);
  if (job.instance == nullptr) {
    state.SkipWithError("instance not created");
    return;
  }
  // Casts the opaque handle to reach the instance's LUT record and intermediate data, as chosen at
  // creation.
  const HVNInstance* inst = static_cast<const HVNInstance*>(job.instance);
  HVNColorCvtLutObj* lut = inst->ht->convert->lut;
  HVNIntermediateData* inter = inst->ht->inter;
  HVNSetVExpansion(inter, 0);
  for (auto _ : state) {
    const BYTE* ch[6];
    // The kernel receives chp by address. The pointer array is therefore rebuilt from job.in on
    // every iteration, so nothing the call changes carries into the next one.
    for (int i = 0; i < 6; ++i) ch[i] = static_cast<const BYTE*>(job.in[i]);
    const BYTE** chp = ch;
    // Static, so both intent pointers stay valid across calls and both point at the same zero
    // byte.
    static const BYTE kZero = 0;
    const BYTE* it[2] = {&kZero, &kZero};
    lut->normal(lut->lut, nullptr, inter, 12345, 3, 1, 1, &chp, it, 0, 0, kWidth);
    benchmark::DoNotOptimize(inter->inkPlanes);
  }
  PerPixelInk(state, job);
}

}  // namespace

// Runs every combination of 2 ink counts, 2 bit depths and 2 halftone types, which makes 8 runs.
BENCHMARK(BM_Halftone)
    ->ArgNames({"inks", "bits", "type"})
    ->ArgsProduct({{4, 8}, {1, 2}, {3, 6}})
    ->Unit(benchmark::kMicrosecond);
// One run each for 4 and 8 inks.
BENCHMARK(BM_ConvertOnly)->ArgNames({"inks"})->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KernelOnly)->ArgNames({"inks"})->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
