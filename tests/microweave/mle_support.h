// Test support of the logic engine: an in-memory model (the MLE block a
// resource reader would hand over, built from readable unit descriptions)
// and the coverage checker, which walks every pass of a page through the
// engine's public entry points and counts, per (colour, copy, raster), the
// nozzles that mark the raster.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "microweave/zoth_logicengine.h"

namespace mle_test {

// Callback record over calloc/free that counts live blocks and can fail the
// n-th allocation.
struct Host {
  // Number of blocks Alloc has handed out and Free has not yet taken back, so a test can check
  // that it is 0 once an engine is released.
  static inline int live = 0;
  static inline int failAt = -1;  // allocation number that fails, -1 none
  // Counts armed allocations only: while failAt is -1, the && stops before count++ runs, so count
  // stays where it was.
  static inline int count = 0;
  // Returns zeroed memory. A size of zero or less gives null without counting toward failAt. With
  // failAt 2, the first two positive-size requests succeed and the third (count 2) gets null.
  // Later requests succeed again, because count keeps rising past failAt.
  static void* Alloc(int size) {
    if (size <= 0) return nullptr;
    if (failAt >= 0 && count++ == failAt) return nullptr;
    ++live;
    return std::calloc(1, static_cast<std::size_t>(size));
  }
  // Always answers 1. A null pointer leaves live unchanged, so freeing null does not unbalance the
  // count.
  static int Free(void* p) {
    if (p != nullptr) --live;
    std::free(p);
    return 1;
  }
  static void* Copy(void* d, void* s, int n) { return std::memcpy(d, s, static_cast<std::size_t>(n)); }
  static void* Set(void* p, int c, unsigned n) { return std::memset(p, c, n); }
  // Fills only the allocate, free, copy and set slots; the value-initialised record leaves every
  // other slot zero.
  static ZOTH_CALLBACKS Callbacks() {
    ZOTH_CALLBACKS cb{};
    cb.alloc = &Alloc;
    cb.free = &Free;
    cb.copy = &Copy;
    cb.set = &Set;
    return cb;
  }
};

// Defaults give one group of code 1, one side of code 0 and no masks; Lay fills every field by
// position.
struct LayerDesc {
  int code = 1;
  int start = 0;
  int end = 0;
  // One feed per pass of the layer's cycle; BuildUnit takes the layer's pass count from this size.
  std::vector<int> feeds;
  // Pairs are copied in order into MW_NozzleRange records of two 16-bit values.
  std::vector<std::pair<int, int>> ranges;
  std::vector<int> groups{1};
  std::vector<int> sides{0};
  std::vector<int> masks;  // empty: no mask ids
};

// A layer: code, raster range, feeds and ranges of its cycle, then the
// group codes, side codes and mask ids.
inline LayerDesc Lay(int code, int start, int end, std::vector<int> feeds,
                     std::vector<std::pair<int, int>> ranges, std::vector<int> groups = {1},
                     std::vector<int> sides = {0}, std::vector<int> masks = {}) {
  LayerDesc l;
  l.code = code;
  l.start = start;
  l.end = end;
  l.feeds = std::move(feeds);
  l.ranges = std::move(ranges);
  l.groups = std::move(groups);
  l.sides = std::move(sides);
  l.masks = std::move(masks);
  return l;
}

// BuildUnit splits a table's rows into one array per column, so row i is element i of each column
// array.
struct TableRow4 {
  int length, flag, offset, phase;
};
struct TableRow3 {
  int length, adjust, phase;
};

struct UnitDesc {
  int pitch = 1;
  int rangeBase = 0;
  std::uint16_t flags = 0;
  std::uint16_t brsFlags = 0;
  int feedBias = 0;
  int transitionSpan = 0;
  std::vector<LayerDesc> layers;
  // Without rows given, table A holds the single row length 1, flag 1, offset 0, phase 0; tables B
  // and C stay empty, so their count is 0 and their arrays are null.
  std::vector<TableRow4> tableA{{1, 1, 0, 0}};
  std::vector<TableRow4> tableB;
  std::vector<TableRow3> tableC;
  std::vector<std::pair<int, int>> nullPasses;  // (kind, index)
};

struct ModelDesc {
  // Defaults give one head of 16 nozzles, no overlap table, and one colour of code 1 at nozzle
  // offset 0.
  std::vector<int> headNozzles{16};
  std::vector<int> headOverlap;
  std::vector<int> colorCodes{1};
  std::vector<int> colorOffsets{0};
  std::vector<int> lineWeights;  // empty: one weight of 1 per colour
  std::vector<UnitDesc> units;
  // Slot values are narrowed to 16 bits and passed as they stand, -1 included.
  int unitIndex[4] = {0, -1, -1, -1};
  int cyclePasses = 1;
  int headTopBase = 0;
  int headTopMode = 0;
  int modeResolution = 720;
  int modelResolution = 720;
  bool gapCorrection = false;
  bool lowerEnd = false;
  int lowerEndValue = 2;
  int minLength = 100;
  int preBufferRaster = 0;
  int htMaskSwitch = 0;
  int brsMethod = -1;
  int htMaskSwitchOffset = 0;
  std::int32_t bottomLength = 0;
  std::int32_t bottomFixed = 0;
  int modeFlags = 0;
  // UND table (function flag 0x40) when not empty.
  std::vector<int> undHeadCodes, undPageCodes, undFirstRows;
};

// The model in memory: owns every array the MLE block points to.
class Model {
 public:
  // Every pointer in the MLE block and its units points into this object's own vectors. The Model
  // must therefore outlive the engine and stay where it was built; a copy would still point into
  // the original's storage.
  explicit Model(const ModelDesc& desc) : desc_(desc) {
    mle_ = MLE_RESOURCE{};
    mle_.colorCount = static_cast<std::int16_t>(desc.colorCodes.size());
    codes_.assign(desc.colorCodes.begin(), desc.colorCodes.end());
    mle_.colorCodes = codes_.data();
    for (int i = 0; i < 4; ++i) mle_.unitIndex[i] = static_cast<std::int16_t>(desc.unitIndex[i]);
    mle_.headCount = static_cast<std::int16_t>(desc.headNozzles.size());
    nozzles_ = Shorts(desc.headNozzles);
    mle_.headNozzles = nozzles_.data();
    overlaps_ = Shorts(desc.headOverlap);
    // An empty overlap list reaches the engine as a null pointer, not as an empty array.
    mle_.headOverlap = overlaps_.empty() ? nullptr : overlaps_.data();
    // Empty weights give one weight of 1 per colour code, so lineCount then equals colorCount.
    weights_ = desc.lineWeights.empty() ? std::vector<std::int16_t>(desc.colorCodes.size(), 1)
                                        : Shorts(desc.lineWeights);
    mle_.lineCount = static_cast<std::int16_t>(weights_.size());
    mle_.lineWeight = weights_.data();
    offsets_ = Shorts(desc.colorOffsets);
    mle_.colorNozzleOffset = offsets_.data();
    mle_.modelResolution = static_cast<std::int16_t>(desc.modelResolution);
    mle_.modeResolution = static_cast<std::int16_t>(desc.modeResolution);
    mle_.cyclePasses = static_cast<std::int16_t>(desc.cyclePasses);
    mle_.headTopBase = desc.headTopBase;
    mle_.headTopMode = static_cast<std::int16_t>(desc.headTopMode);
    mle_.gapCorrection = desc.gapCorrection ? 1 : 0;
    mle_.bottomLength = desc.bottomLength;
    mle_.bottomFixed = desc.bottomFixed;
    mle_.lowerEndEnable = desc.lowerEnd ? 1 : 0;
    mle_.lowerEndValue = static_cast<std::uint8_t>(desc.lowerEndValue);
    mle_.modeFlags = desc.modeFlags;
    mle_.htMaskSwitch = desc.htMaskSwitch;
    mle_.brsMethod = desc.brsMethod;
    mle_.htMaskSwitchOffset = desc.htMaskSwitchOffset;
    mle_.minLength = desc.minLength;
    mle_.preBufferRaster = desc.preBufferRaster;
    // The UND table is attached, and RSC_FN_UND set, only when head codes are given. Its count
    // comes from the head codes, so the page codes and first rows need at least that many entries.
    if (!desc.undHeadCodes.empty()) {
      undHead_.assign(desc.undHeadCodes.begin(), desc.undHeadCodes.end());
      undPage_.assign(desc.undPageCodes.begin(), desc.undPageCodes.end());
      undRows_ = Shorts(desc.undFirstRows);
      und_.count = static_cast<std::int16_t>(undHead_.size());
      und_.headCodes = undHead_.data();
      und_.pageCodes = undPage_.data();
      und_.firstRows = undRows_.data();
      mle_.und = &und_;
      mle_.functionFlags |= RSC_FN_UND;
    }
    // Both vectors are sized before any unit is built, so the references BuildUnit fills and the
    // pointers it stores do not move afterwards.
    units_.resize(desc.units.size());
    unitStore_.resize(desc.units.size());
    for (std::size_t u = 0; u < desc.units.size(); ++u) BuildUnit(desc.units[u], units_[u], unitStore_[u]);
    mle_.unitCount = static_cast<std::int16_t>(units_.size());
    mle_.units = units_.data();
    // The reader carries only the block pointer; every other field stays zero.
    reader_ = RSC_Reader{};
    reader_.mle = &mle_;
  }

  RSC_Reader* Reader() { return &reader_; }
  MLE_RESOURCE& Mle() { return mle_; }
  MW_UNIT& Unit(int i) { return units_[static_cast<std::size_t>(i)]; }

 private:
  struct UnitStore {
    std::vector<MW_LAYER> layers;
    std::vector<std::vector<std::int16_t>> shorts;
    std::vector<std::vector<MW_NozzleRange>> ranges;
    std::vector<std::int32_t> nullIndexes;
  };
  static std::vector<std::int16_t> Shorts(const std::vector<int>& v) {
    return std::vector<std::int16_t>(v.begin(), v.end());
  }
  // Stores a copy in the unit's store and returns its data, or null for an empty list, so an empty
  // description reaches the engine as a null array.
  std::int16_t* Keep(UnitStore& st, const std::vector<int>& v) {
    st.shorts.push_back(Shorts(v));
    return st.shorts.back().empty() ? nullptr : st.shorts.back().data();
  }
  void BuildUnit(const UnitDesc& us, MW_UNIT& u, UnitStore& st) {
    st.shorts.reserve(64);
    // Exactly one ranges entry is pushed per layer, so after this reserve the outer vector does
    // not reallocate while layers are added.
    st.ranges.reserve(us.layers.size());
    u = MW_UNIT{};
    u.nozzlePitch = static_cast<std::int16_t>(us.pitch);
    u.rangeBase = static_cast<std::int16_t>(us.rangeBase);
    u.unitFlags = us.flags;
    u.brsFlags = us.brsFlags;
    u.feedBias = static_cast<std::int16_t>(us.feedBias);
    u.transitionSpan = static_cast<std::int16_t>(us.transitionSpan);
    // Layer records collect in st.layers, and u.layers is taken only after the loop, once no
    // further push can move them.
    for (const LayerDesc& ls : us.layers) {
      MW_LAYER l{};
      l.code = static_cast<std::int16_t>(ls.code);
      l.startRaster = ls.start;
      l.endRaster = ls.end;
      // The pass count is the number of feeds; the number of nozzle ranges is not compared with
      // it.
      l.passCount = static_cast<std::int16_t>(ls.feeds.size());
      l.feeds = Keep(st, ls.feeds);
      std::vector<MW_NozzleRange> r;
      for (auto [a, b] : ls.ranges) r.push_back({static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)});
      st.ranges.push_back(r);
      l.nozzleRanges = st.ranges.back().data();
      l.groupCount = static_cast<std::int16_t>(ls.groups.size());
      l.groupCodes = Keep(st, ls.groups);
      l.sideCount = static_cast<std::int16_t>(ls.sides.size());
      l.sideCodes = Keep(st, ls.sides);
      // Flag 1 tells the engine that mask ids follow; with no ids the flag is 0 and the pointer is
      // null.
      l.maskFlag = ls.masks.empty() ? 0 : 1;
      l.maskIds = ls.masks.empty() ? nullptr : Keep(st, ls.masks);
      st.layers.push_back(l);
    }
    u.layerCount = static_cast<std::int32_t>(st.layers.size());
    u.layers = st.layers.empty() ? nullptr : st.layers.data();
    // Turns rows into four parallel columns kept in st. An empty row list gives count 0 and four
    // null pointers.
    auto table4 = [&](const std::vector<TableRow4>& rows, MW_AlignTable4& t) {
      std::vector<int> a, b, c, d;
      for (const auto& r : rows) {
        a.push_back(r.length);
        b.push_back(r.flag);
        c.push_back(r.offset);
        d.push_back(r.phase);
      }
      t.count = static_cast<std::int16_t>(rows.size());
      t.length = Keep(st, a);
      t.flag = Keep(st, b);
      t.offset = Keep(st, c);
      t.phase = Keep(st, d);
    };
    table4(us.tableA, u.tableA);
    table4(us.tableB, u.tableB);
    std::vector<int> a, b, c;
    for (const auto& r : us.tableC) {
      a.push_back(r.length);
      b.push_back(r.adjust);
      c.push_back(r.phase);
    }
    u.tableC.count = static_cast<std::int16_t>(us.tableC.size());
    u.tableC.length = Keep(st, a);
    u.tableC.adjust = Keep(st, b);
    u.tableC.phase = Keep(st, c);
    std::vector<int> kinds;
    // Kinds equal to MW_NULL_PASS_TRANSITION add to the transition count and any other kind adds
    // to the footer count. The kinds and indexes are kept at the same positions.
    for (auto [k, i] : us.nullPasses) {
      kinds.push_back(k);
      st.nullIndexes.push_back(i);
      if (k == MW_NULL_PASS_TRANSITION) {
        ++u.transitionNullPasses;
      } else {
        ++u.footerNullPasses;
      }
    }
    // Total of the null passes, which equals the transition count plus the footer count.
    u.nullPassCount = static_cast<std::int32_t>(kinds.size());
    u.nullPassKinds = Keep(st, kinds);
    // Taken after the loop for the same reason as the layer pointer.
    u.nullPassIndexes = st.nullIndexes.empty() ? nullptr : st.nullIndexes.data();
  }

  ModelDesc desc_;
  MLE_RESOURCE mle_{};
  RSC_Reader reader_{};
  RSC_UNDTable und_{};
  // Colour codes and UND codes are narrowed to bytes and the other numeric lists to 16 bits,
  // matching the block's field types.
  std::vector<std::uint8_t> codes_, undHead_, undPage_;
  std::vector<std::int16_t> nozzles_, overlaps_, weights_, offsets_, undRows_;
  std::vector<MW_UNIT> units_;
  std::vector<UnitStore> unitStore_;
};

// An engine over a model, released with the fixture.
struct Engine {
  ZOTH_CALLBACKS cb = Host::Callbacks();
  MLE_INSTANCE* e = nullptr;
  int rc = 0;
  // rc keeps the constructor's code for the caller; the destructor acts only when e is non-null.
  Engine(Model& model, std::int16_t adjust = 0) { rc = MLE_Constructor(&e, adjust, &cb, model.Reader()); }
  // Ends the page before destroying, whether or not a page was started.
  ~Engine() {
    if (e != nullptr) {
      MLE_EndPage(e);
      MLE_Destructor(e);
    }
  }
};

// A model, its engine and a started page (planned with unit type 0 unless
// `plan` is false); rc is the first code met.
struct Planned {
  Model model;
  Engine engine;
  int rc = 0;
  // model is declared before engine, so it is built first and engine(model) gets a finished
  // reader. Each later step runs only while rc is 0, so rc holds the first non-zero code. The page
  // top written to top is dropped.
  Planned(const ModelDesc& desc, std::int32_t length, std::vector<std::uint8_t> colors = {1},
          bool plan = true)
      : model(desc), engine(model) {
    rc = engine.rc;
    std::int32_t top = 0;
    if (rc == 0) rc = MLE_StartPage(engine.e, length, static_cast<int>(colors.size()), colors.data(), 0, &top);
    std::int32_t v = 0;
    if (rc == 0 && plan) rc = MLE_CreateSchedulingTable(engine.e, 0, &v);
  }
  MLE_INSTANCE* e() { return engine.e; }
};

// ---------------------------------------------------------------------------
// Coverage checker.
// ---------------------------------------------------------------------------

// What marked one (colour, copy, raster): counts in halves (a nozzle shared
// by two heads under the head-overlap mask counts one half).
struct Tally {
  // Counts are in halves: a nozzle of one head adds 2 and a shared nozzle adds 1. A raster marked
  // by the shared nozzles of two heads therefore also reaches 2.
  int plain = 0;
  int earlier = 0;  // mark 2
  int later = 0;    // mark 3
  int other = 0;    // marks 5..7
};

struct CoverageResult {
  int rc = 0;            // first engine code met
  int passes = 0;
  int outside = 0;       // marks outside [0, page length)
  int shared = 0;        // marks of nozzles two heads share
  std::vector<std::string> faults;
  std::map<std::tuple<int, int, int>, Tally> tallies;  // (colour, copy, raster)
};

// Plans a page of `length` rasters with `colors` page colours and walks all
// its passes; copies are the first codes 1..copies.
inline CoverageResult Walk(MLE_INSTANCE* e, std::int32_t length, const std::vector<std::uint8_t>& colors,
                           int notPrintTop = -1, int notPrintBottom = -1) {
  // Each failing step returns at once with its code in rc, leaving the tallies gathered so far.
  CoverageResult out;
  std::int32_t top = 0;
  out.rc = MLE_StartPage(e, length, static_cast<int>(colors.size()), colors.data(), 0, &top);
  if (out.rc != 0) return out;
  // The top value is passed before planning, even when it is -1; the bottom value is passed only
  // after planning and only when it is 0 or more.
  MLE_SetNotPrintRaster(e, notPrintTop, -1);
  std::int32_t v = 0;
  out.rc = MLE_CreateSchedulingTable(e, 0, &v);
  if (out.rc != 0) return out;
  if (notPrintBottom >= 0) MLE_SetNotPrintRaster(e, -1, notPrintBottom);
  const int heads = MLE_GetHeadNum(e);
  // Caps the walk at a million passes, so a walk that never reports its end stops with a recorded
  // fault.
  for (int guard = 0; guard < 1000000; ++guard) {
    out.rc = MLE_MakeHeadTable(e);
    if (out.rc != 0) return out;
    ++out.passes;
    for (int h = 0; h < heads; ++h) {
      for (int c = 0; c < static_cast<int>(colors.size()); ++c) {
        MLE_NOZZLE_INFO* info = nullptr;
        MLE_GetNozzleInfo(e, h, c, &info);
        // marks is indexed from firstNozzle, so nozzle k reads element k - firstNozzle.
        for (int k = info->firstNozzle; k < info->endNozzle; ++k) {
          const int mark = info->marks[k - info->firstNozzle];
          if (mark == 0) continue;
          // For example, first raster -30 and pitch 2 put nozzle 20 on raster 10 and nozzle 10 on
          // raster -10, which counts as outside.
          const int raster = info->firstRaster + k * info->infoPitch;
          if (raster < 0 || raster >= length) {
            ++out.outside;
            continue;
          }
          // A nozzle is shared when it lies in the overlap with the next head (not checked for the
          // last head) or with the previous head (not checked for head 0).
          const bool shared = (h + 1 < heads && k >= info->nextOverlapFirst && k < info->nextOverlapEnd) ||
                              (h > 0 && k >= info->prevOverlapFirst && k < info->prevOverlapEnd);
          const int w = shared ? 1 : 2;
          if (shared) ++out.shared;
          // infoCode1 serves as the copy number in the key.
          Tally& t = out.tallies[{c, info->infoCode1, raster}];
          if (mark == MLE_MARK_PLAIN) {
            t.plain += w;
          } else if (mark == MLE_MARK_POL_EARLIER) {
            t.earlier += w;
          } else if (mark == MLE_MARK_POL_LATER) {
            t.later += w;
          } else {
            t.other += w;
          }
        }
      }
    }
    std::uint8_t end = 0;
    // The walk ends on the first non-zero code or when the end flag is set.
    out.rc = MLE_Next(e, &v, &end);
    if (out.rc != 0 || end != 0) return out;
  }
  out.faults.push_back("pass walk did not end");
  return out;
}

// Every raster of [from, to) is printed exactly once per colour and copy:
// one plain nozzle, one earlier/later POL pair, or one pair of passes of
// different second codes under the switch marks.
inline std::vector<std::string> Check(const CoverageResult& r, int colors, int copies, int from, int to) {
  // Faults of the walk carry over. The per-raster and outside-window checks stop adding once 8
  // faults are held, but the engine-code and outside-page faults are added regardless of that cap.
  std::vector<std::string> faults = r.faults;
  if (r.rc != 0) faults.push_back("engine code " + std::to_string(r.rc));
  if (r.outside != 0) faults.push_back(std::to_string(r.outside) + " marks outside the page");
  for (int c = 0; c < colors; ++c) {
    for (int copy = 1; copy <= copies; ++copy) {
      for (int raster = from; raster < to && faults.size() < 8; ++raster) {
        auto it = r.tallies.find({c, copy, raster});
        const Tally t = it == r.tallies.end() ? Tally{} : it->second;
        // Plain needs 2 halves of plain marks, either one unshared nozzle or two shared nozzles of
        // neighbouring heads, and no other mark.
        const bool plain = t.plain == 2 && t.earlier == 0 && t.later == 0 && t.other == 0;
        const bool pair = t.plain == 0 && t.earlier == 2 && t.later == 2 && t.other == 0;
        // Two passes of different second codes under the switch masks.
        const bool switched = t.plain == 0 && t.earlier == 0 && t.later == 0 && t.other == 4;
        if (!plain && !pair && !switched) {
          std::ostringstream s;
          s << "colour " << c << " copy " << copy << " raster " << raster << ": plain " << t.plain
            << " earlier " << t.earlier << " later " << t.later << " other " << t.other;
          faults.push_back(s.str());
        }
      }
    }
  }
  // Any tally key, of any colour or copy, whose raster lies outside [from, to) is reported.
  for (const auto& [key, t] : r.tallies) {
    const int raster = std::get<2>(key);
    if ((raster < from || raster >= to) && faults.size() < 8) {
      faults.push_back("raster " + std::to_string(raster) + " printed outside the window");
    }
  }
  return faults;
}

// Each entry ends with a newline, so an empty list gives an empty string.
inline std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + "\n";
  return s;
}

}  // namespace mle_test
