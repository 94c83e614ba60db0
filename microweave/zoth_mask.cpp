// Pass masks of the microweave engine (see the header).
#include "microweave/zoth_mask.h"

#include <climits>
#include <numeric>

#include "microweave/zoth_buffering.h"
#include "microweave/zoth_resource.h"

namespace {

// Kind flag bits: a kind with either bit of kGradation goes to the gradation builder, and bit
// 0x0001 picks offset table A over B there; a kind with either bit of kRotating goes to the
// rotating builder, and 0x0004 picks A over B.
constexpr std::uint16_t kGradation = 0x0003;
constexpr std::uint16_t kRotating = 0x000C;
// Any kind carrying either of these bits makes PMM_Alloc_POLMaskPattern set up the per-plane,
// per-head byte buffer and offset table C.
constexpr std::uint16_t kHeadBytes = 0xA000;  // bit 15 or 0x2000

// The shift is reduced mod 64, and zero returns x unchanged because x << 64 is undefined in C++.
std::uint64_t Rotr64(std::uint64_t x, unsigned s) {
  s &= 63;
  return s == 0 ? x : (x >> s) | (x << (64 - s));
}

// Same as Rotr64 but mod 32, used for the 4-byte work words.
std::uint32_t Rotr32(std::uint32_t x, unsigned s) {
  s &= 31;
  return s == 0 ? x : (x >> s) | (x << (32 - s));
}

// Writes big-endian: the most significant byte goes to p[0], so the byte order of a pattern row
// does not depend on the host.
void Put64(std::uint8_t* p, std::uint64_t x) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(x >> (56 - 8 * i));
}

// A 64-bit mask word from two 32-bit table entries, the first high.
std::uint64_t Word64(const std::int32_t* words, int index) {
  // Each entry is cast to uint32 before widening, so a negative int32 does not sign-extend into
  // the high half.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(words[2 * index])) << 32) |
         static_cast<std::uint32_t>(words[2 * index + 1]);
}

// The row's value spread linearly over [lo, hi] (1-based), as the gradation
// and threshold kinds use it.
int Spread(int lo, int hi, int row, int rows) {
  const int d = hi - lo + 1;
  // The 64-bit product keeps d * (row + 1) from overflowing int. For row < rows, t reaches d only
  // on the last row.
  const int t = static_cast<int>(static_cast<std::int64_t>(d) * (row + 1) / rows);
  // Only the last row lands exactly on hi; the others give lo + t. For example, with lo 1, hi 8
  // and rows 4, t is 2, 4, 6 and 8, giving 3, 5, 7 and 8.
  return t == d ? lo - 1 + t : lo + t;
}

// Offset table A, B or C of the ICM block, built in when the resource has
// none (stored in the block for the rest of the job).
int OffsetTable(RSC_ICMData* icm, char which, const ZOTH_CALLBACKS* cb, const std::uint8_t** table,
                int* count) {
  // The count and pointer fields are chosen by letter. Any letter other than 'A' or 'B' selects
  // table C.
  std::int16_t* n = which == 'A' ? &icm->offsetACount : which == 'B' ? &icm->offsetBCount : &icm->offsetCCount;
  std::uint8_t** t = which == 'A' ? &icm->offsetA : which == 'B' ? &icm->offsetB : &icm->offsetC;
  // A missing or empty table is replaced by the built-in one. Once it is stored in the block,
  // later calls return it without rebuilding.
  if (*n <= 0 || *t == nullptr) {
    // 64 bytes holds the longest built-in table, which has modulus 64.
    std::uint8_t* built = ZothAllocArray<std::uint8_t>(cb, 64);
    if (built == nullptr)
      return which == 'A' ? PMM_ERR_OFFSET_A_MEMORY : which == 'B' ? PMM_ERR_OFFSET_B_MEMORY : PMM_ERR_OFFSET_C_MEMORY;
    int c = 0;
    PMM_BuiltInOffsetTable(which, built, &c);
    // Any old pointer, which can be non-null when its count is not positive, is handed back before
    // the built table replaces it.
    ZothRelease(cb, *t);
    *t = built;
    *n = static_cast<std::int16_t>(c);
  }
  *table = *t;
  *count = *n;
  // Returns 0 with *table and *count set. On allocation failure it returns the error code of the
  // requested letter and leaves the block unchanged.
  return 0;
}

void FreeSetPatterns(const ZOTH_CALLBACKS* cb, PMM_POLMaskSet* set) {
  ZothRelease(cb, set->pattern);
  ZothRelease(cb, set->inverse);
}

// A null array is ignored. count must not exceed the number of records allocated, since each
// record's pattern and inverse are released before the array.
void FreeSets(const ZOTH_CALLBACKS* cb, PMM_POLMaskSet*& sets, int count) {
  if (sets == nullptr) return;
  for (int i = 0; i < count; ++i) FreeSetPatterns(cb, &sets[i]);
  ZothRelease(cb, sets);
}

// Allocates pattern and inverse of `size` bytes each.
bool AllocPatterns(const ZOTH_CALLBACKS* cb, PMM_POLMaskSet* set, std::int64_t size) {
  // Rejects empty sizes and any size that would not fit the int32 patternSize field.
  if (size <= 0 || size > INT_MAX) return false;
  set->pattern = ZothAllocArray<std::uint8_t>(cb, static_cast<std::size_t>(size));
  set->inverse = ZothAllocArray<std::uint8_t>(cb, static_cast<std::size_t>(size));
  // If only one of the two allocations succeeded, both are handed back, so a false return leaves
  // no buffer recorded in set.
  if (set->pattern == nullptr || set->inverse == nullptr) {
    FreeSetPatterns(cb, set);
    return false;
  }
  set->patternSize = static_cast<std::int32_t>(size);
  return true;
}

// Builds one job's mask data in the order BuildAll keeps. BuildCRPM fills the kind-index table,
// BuildSets allocates the set records and marks the kinds in use, AdjustFtrans optionally rewrites
// the transition row, and BuildPatterns fills the bytes. New sets stay in newSets_ until Commit
// moves them into the job or Discard frees them.
class Builder {
 public:
  Builder(PMM_MaskJob* job, const PMM_Schedule* schedule, const ZOTH_CALLBACKS* cb)
      : job_(job), icm_(job->icm), sched_(schedule), cb_(cb) {}

  // Returns the number of transition passes the schedule reports, or 0 when there is no schedule
  // or no count callback.
  int FtransPasses() const { return sched_ && sched_->ftransPassCount ? sched_->ftransPassCount(sched_->context) : 0; }

  // Kind index table (PMM_Alloc_CRPMTable).
  int BuildCRPM(bool perPlane, bool und) {
    PMM_CRPMTable* crpm = job_->pol.crpm;
    const int P = icm_->polMaskSetCount;
    const int columns = perPlane ? job_->planes : 1;
    const int ftrans = FtransPasses();
    const int e = ftrans > 0 ? ftrans - 1 : 0;
    // The table gets one row per mask set plus one per transition pass beyond the first. For
    // example, P 3 with 3 transition passes and 4 per-plane columns gives a 5 x 4 table.
    const int rows = P + e;
    if (columns < 1 || rows < 1 || rows > SHRT_MAX) return PMM_ERR_BAD_DATA;
    std::int16_t* table = ZothAllocArray<std::int16_t>(cb_, static_cast<std::size_t>(rows) * columns);
    if (table == nullptr) return PMM_ERR_CRPM_MEMORY;
    // -1 marks a cell with no kind. Cells that no branch below fills, including every extra
    // transition row, stay -1 here.
    for (int i = 0; i < rows * columns; ++i) table[i] = -1;
    const std::int16_t* list = icm_->maskAssignment;
    const int listCount = icm_->maskAssignmentCount;
    int rc = 0;
    if (!perPlane) {
      if (listCount < P) rc = PMM_ERR_BAD_DATA;
      // With a single column, the first P entries of the assignment list are copied in order.
      for (int k = 0; rc == 0 && k < P; ++k) table[k] = list[k];
    } else {
      const RSC_UNDTable* u = icm_->und;
      const bool useUnd = und && u != nullptr;
      // In per-plane mode the assignment list holds width entries per mask set, one per code. With
      // the UND flag and an UND table, the head codes define the columns; otherwise the color
      // codes do.
      const int width = useUnd ? u->count : icm_->colorCount;
      const std::uint8_t* codes = useUnd ? u->headCodes : icm_->colorCodes;
      for (int i = 0; rc == 0 && i < columns; ++i) {
        // A plane whose code is absent from the code list, or a job without plane codes, fails
        // with bad data.
        const int j = FindCode(codes, width, job_->planeCodes ? job_->planeCodes[i] : -1);
        if (j < 0) {
          rc = PMM_ERR_BAD_DATA;
          break;
        }
        for (int k = 0; k < P; ++k) {
          // The kind for set k and code index j is list[j + k * width]. For example, with width 6,
          // j 2 and k 1, it reads list[8].
          const std::int64_t at = j + static_cast<std::int64_t>(k) * width;
          if (at >= listCount) {
            rc = PMM_ERR_BAD_DATA;
            break;
          }
          table[k * columns + i] = list[at];
        }
      }
    }
    int extra = 0;
    if (rc == 0 && e > 0) {
      const int row = sched_->ftransPOLIndex(sched_->context);
      if (row < 0 || row >= rows) {
        rc = PMM_ERR_BAD_DATA;
      } else {
        const std::int16_t* r = table + row * columns;
        // Counts the columns from index 1 on whose kind recurs in a later column. For row {5, 7,
        // 7, 7}, columns 1 and 2 each find a later 7, so duplicates is 2, and with e 2 and 4
        // columns, extra is 2 * (4 - 2) = 4.
        int duplicates = 0;
        for (int j = 1; j < columns; ++j)
          for (int l = j + 1; l < columns; ++l)
            if (r[l] == r[j]) {
              ++duplicates;
              break;
            }
        // The schedule's transition index is moved to P, the first extra row, which AdjustFtrans
        // later fills.
        sched_->setFtransPOLIndex(sched_->context, P);
        extra = ftrans < 2 ? 0 : e * (columns - duplicates);
      }
    }
    if (rc != 0) {
      cb_->free(table);
      return rc;
    }
    // The job's table and dimensions are replaced only on success, so a failure leaves the
    // previous table in place.
    ZothRelease(cb_, crpm->table);
    crpm->table = table;
    crpm->rows = static_cast<std::int16_t>(rows);
    crpm->columns = static_cast<std::int16_t>(columns);
    crpm->extra = static_cast<std::int16_t>(extra);
    return 0;
  }

  // Mask set records (PMM_Alloc_DisPOLMask).
  int BuildSets() {
    const int R = icm_->polKindCount;
    const PMM_CRPMTable* crpm = job_->pol.crpm;
    // There is one record per kind, so a kind's index doubles as its record index, plus the extra
    // records counted by BuildCRPM.
    const int count = R + crpm->extra;
    if (count < 1) return PMM_ERR_SET_MEMORY;
    PMM_POLMaskSet* sets = ZothAllocArray<PMM_POLMaskSet>(cb_, static_cast<std::size_t>(count));
    if (sets == nullptr) return PMM_ERR_SET_MEMORY;
    for (int i = 0; i < count; ++i) {
      // kindIndex -1 marks a record as unused, and BuildPatterns skips it. rowCount -1 keeps it
      // from matching a transition kind's row count during reuse.
      sets[i].kindIndex = -1;
      sets[i].rowCount = -1;
    }
    const int P = icm_->polMaskSetCount;
    for (int i = 0; i < P && i < crpm->rows; ++i) {
      // Only the first P rows, and only those the schedule says it uses, mark their kinds for
      // building.
      if (sched_ == nullptr || !sched_->usesPOLIndex(sched_->context, i)) continue;
      for (int c = 0; c < crpm->columns; ++c) {
        const int x = crpm->table[i * crpm->columns + c];
        if (x < 0) continue;
        if (x >= R) {
          cb_->free(sets);
          return PMM_ERR_BAD_DATA;
        }
        sets[x].kindIndex = static_cast<std::int16_t>(x);
      }
    }
    // The records are held in the builder, not the job, until Commit.
    newSets_ = sets;
    newCount_ = count;
    return 0;
  }

  // Transition adjustment (PMM_SetInfo_FtransPOLMask).
  void AdjustFtrans() {
    // For each distinct kind in the transition row, it looks for another kind that is already
    // marked for building, has exactly the row count the schedule wants for that row, and is
    // generated the same way. If it finds one, every column holding the kind is redirected to it
    // and the original kind is dropped from building.
    PMM_CRPMTable* crpm = job_->pol.crpm;
    const int row = sched_->ftransPOLIndex(sched_->context);
    const int P = icm_->polMaskSetCount;
    if (row < 0 || row >= crpm->rows) return;
    std::int16_t* r = crpm->table + row * crpm->columns;
    const RSC_POLMaskKind* kinds = icm_->polKinds;
    const int R = icm_->polKindCount;
    for (int c = 0; c < crpm->columns; ++c) {
      const int x = r[c];
      bool earlier = false;
      // Skips a kind already met in an earlier column, so each kind is handled once. Columns
      // already redirected no longer hold it.
      for (int l = 0; l < c; ++l) earlier = earlier || r[l] == x;
      if (x < 0 || x >= R || earlier) continue;
      const int rowsWanted = sched_->ftransPOL(sched_->context, row);
      for (int y = 0; y < R; ++y) {
        if (y == x || newSets_[y].kindIndex < 0) continue;
        if (kinds[y].count != rowsWanted || !SameKind(kinds[x], kinds[y])) continue;
        for (int l = c + 1; l < crpm->columns; ++l)
          if (r[l] == x) r[l] = static_cast<std::int16_t>(y);
        r[c] = static_cast<std::int16_t>(y);
        newSets_[x].kindIndex = -1;
        break;
      }
    }
    // Copies the adjusted transition row into every extra row, so all transition passes use the
    // same kinds. The set record with the same index k is marked unused.
    for (int k = P; k < crpm->rows; ++k) {
      for (int c = 0; c < crpm->columns; ++c) crpm->table[k * crpm->columns + c] = r[c];
      if (k < newCount_) newSets_[k].kindIndex = -1;
    }
  }

  // Patterns (PMM_Make_POLMaskPattern); previous sets are offered for reuse.
  int BuildPatterns(PMM_POLMaskSet* previous, int previousCount) {
    const RSC_POLMaskKind* kinds = icm_->polKinds;
    for (int i = 0; i < newCount_; ++i) {
      PMM_POLMaskSet* set = &newSets_[i];
      const int x = set->kindIndex;
      if (x < 0) continue;
      const RSC_POLMaskKind& kind = kinds[x];
      int L = kind.count;
      if (L == 0) {
        // A count of 0 marks a transition kind. Its row count comes from the schedule through the
        // row that holds it, and the kind is skipped when none is found or the count is not
        // positive.
        const int row = FtransRowOf(x);
        if (row < 0) continue;
        L = sched_->ftransPOL(sched_->context, row);
        if (L <= 0) continue;
      }
      if (L < 0) return PMM_ERR_BAD_DATA;
      bool reused = false;
      // A previous set is reused when it has the same kind and still owns a pattern. For
      // transition kinds, its row count must also match the row count wanted now.
      for (int p = 0; p < previousCount && !reused; ++p) {
        PMM_POLMaskSet* old = &previous[p];
        if (old->kindIndex != x || old->pattern == nullptr) continue;
        if (kind.count == 0 && old->rowCount != L) continue;
        *set = *old;
        // Ownership moves to the new set. Nulling the old pointers keeps Commit's release of the
        // old sets from freeing the reused buffers.
        old->pattern = nullptr;
        old->inverse = nullptr;
        reused = true;
      }
      if (reused) continue;
      set->kindFlags = kind.flags;
      const int rc = BuildOne(set, kind, L);
      if (rc != 0) return rc;
      // variantSize is the size of one variant's block, rows times row width. A kind with no
      // builder leaves it unset.
      if (set->pattern != nullptr) set->variantSize = set->rowCount * set->rowWidth;
    }
    return 0;
  }

  // Moves the new sets into the job (the old ones are released).
  void Commit(int oldCount) {
    // oldCount must be the record count of the job's current sets, which BuildAll passes before
    // the count is overwritten here.
    FreeSets(cb_, job_->pol.sets, oldCount);
    job_->pol.sets = newSets_;
    job_->pol.setCount = newCount_;
    newSets_ = nullptr;
    newCount_ = 0;
  }

  void Discard() { FreeSets(cb_, newSets_, newCount_); }

 private:
  // Returns the first matching index, or -1 when codes is null. The -1 passed for a job without
  // plane codes never matches, since a byte compares as 0..255.
  static int FindCode(const std::uint8_t* codes, int count, int code) {
    for (int k = 0; codes != nullptr && k < count; ++k)
      if (codes[k] == code) return k;
    return -1;
  }

  static bool SameSpread(const RSC_POLMaskKind& a, const RSC_POLMaskKind& b) {
    // Two kinds without spread values count as equal. Otherwise all three values must match.
    if ((a.spread == nullptr) != (b.spread == nullptr)) return false;
    if (a.spread == nullptr) return true;
    for (int i = 0; i < 3; ++i)
      if (a.spread->value[i] != b.spread->value[i]) return false;
    return true;
  }

  static bool SameKind(const RSC_POLMaskKind& a, const RSC_POLMaskKind& b) {
    // Flags must match exactly. Parameters are then compared only for the builder the flags
    // select, and kinds with none of those bits are equal by flags alone.
    if (a.flags != b.flags) return false;
    if (a.flags & (kGradation | kRotating)) return SameSpread(a, b);
    if (a.flags & RSC_POL_MATRIX)
      return SameSpread(a, b) && a.matrix && b.matrix && a.matrix->rowStep == b.matrix->rowStep;
    if (a.flags & RSC_POL_BIT_FLAGS)
      return a.table && b.table && a.table->rowBytes == b.table->rowBytes && a.table->table == b.table->table;
    return true;
  }

  bool RowHolds(int row, int x) const {
    const PMM_CRPMTable* crpm = job_->pol.crpm;
    for (int c = 0; c < crpm->columns; ++c)
      if (crpm->table[row * crpm->columns + c] == x) return true;
    return false;
  }

  // The CRPM row that gives a transition kind its rows; -1 none.
  int FtransRowOf(int x) const {
    // Returns -1 only when the schedule has no transition index callback.
    if (sched_ == nullptr || sched_->ftransPOLIndex == nullptr) return -1;
    const PMM_CRPMTable* crpm = job_->pol.crpm;
    const int row = sched_->ftransPOLIndex(sched_->context);
    // Prefers the schedule's current transition row, then scans the extra rows. When no row holds
    // x, it returns crpm->rows.
    if (row >= 0 && row < crpm->rows && RowHolds(row, x)) return row;
    for (int k = icm_->polMaskSetCount; k < crpm->rows; ++k)
      if (RowHolds(k, x)) return k;
    return crpm->rows;
  }

  int BuildOne(PMM_POLMaskSet* set, const RSC_POLMaskKind& kind, int L) {
    // The checks run in priority order, so a kind with several bits is built by the first match. A
    // kind with none of the bits returns 0 and no buffer is allocated.
    if (kind.flags & kGradation) return Gradation(set, kind, L);
    if (kind.flags & kRotating) return Rotating(set, kind, L);
    if (kind.flags & RSC_POL_MATRIX) return Matrix(set, kind, L);
    if (kind.flags & RSC_POL_BIT_FLAGS) return BitFlags(set, kind, L);
    return 0;
  }

  int Gradation(PMM_POLMaskSet* set, const RSC_POLMaskKind& kind, int L) {
    const bool a = kind.flags & 0x0001;
    const std::uint8_t* W = nullptr;
    int n = 0;
    int rc = OffsetTable(icm_, a ? 'A' : 'B', cb_, &W, &n);
    if (rc != 0) return rc;
    const int m = a ? 1 : 2;
    const int V = icm_->variantCount;
    // Each mask word takes two int32 entries, so the usable count is half the entry count.
    const int words = icm_->maskWordCount / 2;
    // The layout is V variants x L rows x 64 bytes, and the inverse has the same layout.
    if (!AllocPatterns(cb_, set, static_cast<std::int64_t>(V > 0 ? V : 0) * L * 64))
      return PMM_ERR_GRADATION_MEMORY;
    set->rowWidth = 64;
    set->rowCount = L;
    for (int v = 0; v < V; ++v) {
      const int ov = icm_->variantOffsets[v];
      int pos = 0;
      for (int r = 0; r < L; ++r) {
        int w;
        if (kind.values != nullptr) {
          w = kind.values[r];
        } else {
          // Spread gives a 1-based word number, which is made 0-based here. Numbers below 1 map to
          // word 0.
          const int number = kind.spread ? Spread(kind.spread->value[1], kind.spread->value[2], r, L) : 0;
          w = number < 1 ? 0 : number - 1;
        }
        if (w < 0 || w >= words) return PMM_ERR_BAD_DATA;
        std::uint64_t X = Word64(icm_->maskWords, w);
        std::uint8_t* out = set->pattern + (static_cast<std::int64_t>(v) * L + r) * 64;
        std::uint8_t* inv = set->inverse + (static_cast<std::int64_t>(v) * L + r) * 64;
        for (int k = 0; k < 8; ++k) {
          // Rotations accumulate, because X keeps its previous rotation. Each of the eight 8-byte
          // words is rotated again by (offset entry + variant offset) * m, mod 64.
          X = Rotr64(X, static_cast<unsigned>(((W[pos] + ov) * m) % 64));
          pos = (pos + 1) % n;
          Put64(out + 8 * k, X);
          Put64(inv + 8 * k, ~X);
        }
        // The offset position restarts for each variant. It advances nine places per row, so with
        // 63 entries row r begins at position 9r mod 63.
        pos = (pos + 1) % n;  // one position skipped after the row
      }
    }
    return 0;
  }

  int Rotating(PMM_POLMaskSet* set, const RSC_POLMaskKind& kind, int L) {
    const bool a = kind.flags & 0x0004;
    const std::uint8_t* W = nullptr;
    int n = 0;
    int rc = OffsetTable(icm_, a ? 'A' : 'B', cb_, &W, &n);
    if (rc != 0) return rc;
    const int modulus = a ? 64 : 32;
    const int m = a ? 1 : 2;
    const std::int32_t* start = a ? icm_->startWordA : icm_->startWordB;
    const int startCount = a ? icm_->startWordACount : icm_->startWordBCount;
    // Word64 reads two entries, so the start table must hold at least two.
    if (start == nullptr || startCount < 2) return PMM_ERR_BAD_DATA;
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += W[i];
    const int s = sum % modulus;
    // One full pass of the offset table rotates X by sum * m mod 64. After H passes the total is a
    // multiple of 64, so X and the position both return to their start. For example, the built-in
    // A table (1..63) sums to 2016, and 2016 mod 64 is 32, which gives H 2.
    const int H = s == 0 ? 1 : modulus / std::gcd(s, modulus);
    // Rows beyond one period would repeat, so at most n * H rows are built.
    const int rows = L < n * H ? L : n * H;
    if (!AllocPatterns(cb_, set, static_cast<std::int64_t>(rows) * 64)) return PMM_ERR_ROTATING_MEMORY;
    set->rowWidth = 64;
    set->rowCount = rows;
    std::uint64_t X = Word64(start, 0);
    int pos = 0;
    // Word j of row r holds X after step r + 180 * j. Running to rows - 1 + 1260 fills word 7 of
    // the last row, and each slot is written exactly once.
    const int last = rows - 1 + 180 * 7;
    for (int k = 0; k <= last; ++k) {
      // The rotation is applied before the first store, so row 0 word 0 is already rotated once.
      X = Rotr64(X, static_cast<unsigned>((W[pos] * m) % 64));
      pos = (pos + 1) % n;
      for (int j = 0; j < 8; ++j) {
        const int r = k - 180 * j;
        if (r < 0 || r >= rows) continue;
        Put64(set->pattern + r * 64 + 8 * j, X);
        Put64(set->inverse + r * 64 + 8 * j, ~X);
      }
    }
    return 0;
  }

  int Matrix(PMM_POLMaskSet* set, const RSC_POLMaskKind& kind, int L) {
    if (kind.matrix == nullptr || kind.matrix->matrix >= icm_->matrixCount) return PMM_ERR_BAD_DATA;
    const RSC_Matrix& mx = icm_->matrices[kind.matrix->matrix];
    const int a = mx.width, b = mx.height, g = kind.matrix->rowStep;
    const int Wd = kind.matrix->rowBytes;
    if (a < 1 || b < 1 || Wd < 1 || mx.thresholds == nullptr) return PMM_ERR_BAD_DATA;
    // Without spread values there must be an explicit threshold for every row.
    if (kind.spread == nullptr && (kind.values == nullptr || kind.count < L)) return PMM_ERR_BAD_DATA;
    if (!AllocPatterns(cb_, set, static_cast<std::int64_t>(L) * Wd)) return PMM_ERR_MATRIX_MEMORY;
    set->rowWidth = Wd;
    set->rowCount = L;
    // Pixels are 2-bit when bitsPerPixel is 2 and are then written as 3 when on; otherwise they
    // are 1-bit. Pixels fill each byte from the most significant end, so ppb * Wd pixels fill
    // exactly Wd bytes, for example 4 x 16 = 64 pixels at 2 bits.
    const int B = icm_->bitsPerPixel == 2 ? 2 : 1;
    const int ppb = 8 / B;
    const int cells = a * b;
    for (int k = 0; k < L; ++k) {
      int tk;
      if (kind.spread != nullptr) {
        tk = Spread(kind.spread->value[1], kind.spread->value[2], k, L);
        if (tk < 1) tk = 1;
      } else {
        tk = kind.values[k];
      }
      // Only the low 8 bits take part, matching the 0..255 threshold compare.
      tk &= 0xFF;
      // Rows in the upper half turn a pixel on below the threshold and start at matrix row k mod
      // b. The lower half mirrors this, with the test th >= 255 - tk and starting at matrix row (L
      // - k) mod b.
      const bool upper = k <= L / 2;
      int cur = ((upper ? k : L - k) % b) * a;
      std::uint8_t* out = set->pattern + static_cast<std::int64_t>(k) * Wd;
      std::uint8_t* inv = set->inverse + static_cast<std::int64_t>(k) * Wd;
      int n = 0;
      std::uint8_t byte = 0;
      for (int px = 0; px < ppb * Wd; ++px) {
        const int th = mx.thresholds[cur + n];
        const bool on = upper ? th < tk : th >= 255 - tk;
        byte = static_cast<std::uint8_t>((byte << B) | (on ? (B == 1 ? 1 : 3) : 0));
        if ((px + 1) % ppb == 0) {
          out[px / ppb] = byte;
          inv[px / ppb] = static_cast<std::uint8_t>(~byte);
          byte = 0;
        }
        if (++n == a) {  // next run: a further a x (g - 1) entries on
          n = 0;
          // The double modulo keeps cur in [0, cells) even when rowStep is negative.
          cur = static_cast<int>(((static_cast<std::int64_t>(cur) + static_cast<std::int64_t>(a) * g) % cells + cells) % cells);
        }
      }
    }
    return 0;
  }

  int BitFlags(PMM_POLMaskSet* set, const RSC_POLMaskKind& kind, int L) {
    if (kind.table == nullptr || kind.table->table >= icm_->bitFlagTableCount) return PMM_ERR_BAD_DATA;
    const RSC_BitFlagTable& t = icm_->bitFlagTables[kind.table->table];
    const int Wd = kind.table->rowBytes;
    const int a = t.rowBytes;
    if (Wd < 1 || a < 1 || t.rows == nullptr) return PMM_ERR_BAD_DATA;
    // The table needs at least 2L rows. Pattern rows come from its first half, and the inverse
    // rows from the half starting at rowCount / 2, not from complementing.
    if (t.rowCount < 2 * L) return PMM_ERR_BIT_FLAG_ROWS;
    if (!AllocPatterns(cb_, set, static_cast<std::int64_t>(L) * Wd)) return PMM_ERR_BIT_FLAG_MEMORY;
    set->rowWidth = Wd;
    set->rowCount = L;
    const bool two = icm_->bitsPerPixel == 2;
    const int half = t.rowCount / 2;
    for (int r = 0; r < L; ++r) {
      const std::uint8_t* first = t.rows + static_cast<std::int64_t>(r) * a;
      const std::uint8_t* second = t.rows + static_cast<std::int64_t>(half + r) * a;
      // A table row of a bytes repeats across the Wd output bytes.
      for (int j = 0; j < Wd; ++j) {
        std::uint8_t p, q;
        if (!two) {
          p = first[j % a];
          q = second[j % a];
        } else {
          // At 2 bits per pixel each table byte yields two output bytes: the high nibble at even j
          // and the low nibble at odd j.
          p = Double(first[(j / 2) % a], j % 2);
          q = Double(second[(j / 2) % a], j % 2);
        }
        set->pattern[static_cast<std::int64_t>(r) * Wd + j] = p;
        set->inverse[static_cast<std::int64_t>(r) * Wd + j] = q;
      }
    }
    return 0;
  }

  // Four bits of a table byte (high nibble for the first output byte), each
  // doubled into a 2-bit pixel.
  static std::uint8_t Double(std::uint8_t v, int low) {
    const unsigned nib = low ? v & 0xF : v >> 4;
    unsigned out = 0;
    // For example, 0xA5 gives 0xCC for the high nibble 1010 and 0x33 for the low nibble 0101.
    for (int i = 3; i >= 0; --i) out = (out << 2) | (((nib >> i) & 1) ? 3u : 0u);
    return static_cast<std::uint8_t>(out);
  }

  PMM_MaskJob* job_;
  RSC_ICMData* icm_;
  const PMM_Schedule* sched_;
  const ZOTH_CALLBACKS* cb_;
  PMM_POLMaskSet* newSets_ = nullptr;
  int newCount_ = 0;
};

bool AnyKindNeedsHeadBytes(const RSC_ICMData* icm) {
  for (int i = 0; i < icm->polKindCount; ++i)
    if (icm->polKinds[i].flags & kHeadBytes) return true;
  return false;
}

// Builds the table, sets, transition adjustment and patterns.
int BuildAll(PMM_MaskJob* job, const PMM_Schedule* schedule, const ZOTH_CALLBACKS* cb, bool perPlane,
             bool reuse) {
  Builder b(job, schedule, cb);
  // Per-plane columns come from the UND head codes only when the ICM enables UND.
  const bool und = (job->icm->functionFlags & RSC_FN_UND) != 0;
  int rc = b.BuildCRPM(perPlane, und);
  if (rc == 0) rc = b.BuildSets();
  // A failure here returns before any pattern is built. If only BuildSets failed, the new kind
  // table stays in the job, and no new sets exist to discard.
  if (rc != 0) return rc;
  if (b.FtransPasses() > 0) b.AdjustFtrans();
  // When reuse is on, the job's current sets are offered, and buffers they hand over are detached
  // from them.
  rc = b.BuildPatterns(reuse ? job->pol.sets : nullptr, reuse ? job->pol.setCount : 0);
  if (rc != 0) {
    // Frees only the new sets. The job keeps its old sets, minus any buffers already moved out of
    // them.
    b.Discard();
    return rc;
  }
  // The count is read before Commit overwrites it, so the old sets are released with their own
  // count.
  b.Commit(job->pol.setCount);
  return 0;
}

}  // namespace

void PMM_BuiltInOffsetTable(char which, std::uint8_t* out, int* count) {
  const int modulus = which == 'A' ? 64 : 32;
  const bool keepZero = which == 'C';
  // Steps a linear congruential sequence (13a + 7) mod modulus from modulus - 1. With an odd
  // increment and a multiplier one more than a multiple of 4, the sequence visits every residue
  // once, so A holds 63 entries, B 31 and C 32 including 0. For modulus 32 the first value is (13
  // * 31 + 7) mod 32 = 26.
  int a = modulus - 1;
  int n = 0;
  for (int i = 0; i < modulus; ++i) {
    a = (13 * a + 7) % modulus;
    if (a != 0 || keepZero) out[n++] = static_cast<std::uint8_t>(a);
  }
  *count = n;
}

int PMM_Alloc_POLMaskWork(PMM_POLMaskInfo* info, int kindCount, const RSC_POLMaskKind* kinds,
                          int overlap, const ZOTH_CALLBACKS* callbacks) {
  const RSC_POLMaskKind* work = nullptr;
  // Only the first kind flagged as a work byte is used.
  for (int i = 0; i < kindCount && work == nullptr; ++i)
    if (kinds[i].flags & RSC_POL_WORK_BYTE) work = &kinds[i];
  if (work == nullptr) return 0;
  if (work->count > 1) return PMM_ERR_WORK_COUNT;
  info->workCount = work->count;
  info->workValues = work->values;
  // A count of 0 records the kind but allocates nothing. Only a count of 1 builds the work words.
  if (work->count != 1) return 0;
  if (work->values == nullptr) return PMM_ERR_WORK_COUNT;
  const std::uint32_t v = static_cast<std::uint8_t>(work->values[0]);
  // The byte is replicated into all four bytes, so 0x5A gives 0x5A5A5A5A.
  const std::uint32_t word = v | v << 8 | v << 16 | v << 24;
  // There is one copy per overlapping pass, with at least one.
  const int copies = overlap > 0 ? overlap : 1;
  info->workPatterns = ZothAllocArray<std::uint32_t>(callbacks, static_cast<std::size_t>(copies));
  info->workInverses = ZothAllocArray<std::uint32_t>(callbacks, static_cast<std::size_t>(copies));
  // The 16-bit inverse is ~v truncated, so v 0x5A stores 0xFFA5.
  info->workInverse = ZothAllocArray<std::uint16_t>(callbacks, 1);
  if (info->workPatterns == nullptr || info->workInverses == nullptr || info->workInverse == nullptr) {
    ZothRelease(callbacks, info->workPatterns);
    ZothRelease(callbacks, info->workInverses);
    ZothRelease(callbacks, info->workInverse);
    return PMM_ERR_WORK_MEMORY;
  }
  info->workWord = word;
  info->workCopies = static_cast<std::int16_t>(copies);
  *info->workInverse = static_cast<std::uint16_t>(~v);
  for (int i = 0; i < copies; ++i) {
    info->workPatterns[i] = word;
    info->workInverses[i] = ~word;
  }
  return 0;
}

void PMM_ShiftPOLMaskPattern(PMM_POLMaskInfo* info, int overlap, int bits, int repeat, int r) {
  if (info->workPatterns == nullptr || overlap <= 0 || repeat <= 0) return;
  // Only as many copies as were allocated are rewritten, even when overlap has grown.
  const int copies = overlap < info->workCopies ? overlap : info->workCopies;
  for (int i = 0; i < copies; ++i) {
    // Each copy is the base word rotated right by the shift RBM_CopyShiftBits gives for copy i,
    // reduced mod 32 by Rotr32.
    const int shift = RBM_CopyShiftBits(overlap, repeat, bits, r, i);
    info->workPatterns[i] = Rotr32(info->workWord, static_cast<unsigned>(shift));
    info->workInverses[i] = ~info->workPatterns[i];
  }
}

int PMM_Alloc_POLMaskPattern(PMM_MaskJob* job, const PMM_Schedule* schedule,
                             const ZOTH_CALLBACKS* callbacks) {
  RSC_ICMData* icm = job->icm;
  if (icm->polMaskSetCount <= 0) return 0;
  if (AnyKindNeedsHeadBytes(icm)) {
    job->needsHeadBytes = 1;
    const std::uint8_t* c = nullptr;
    int n = 0;
    // Offset table C is fetched so that the built-in table is stored in the block.
    const int rc = OffsetTable(icm, 'C', callbacks, &c, &n);
    if (rc != 0) return rc;
    // Without UND the head-byte buffer, planes x heads bytes, is sized here once. With UND it is
    // reallocated on every PMM_ReAlloc_POLMaskPattern call.
    if ((icm->functionFlags & RSC_FN_UND) == 0) {
      ZothRelease(callbacks, job->headBytes);
      job->headBytes = ZothAllocArray<std::uint8_t>(
          callbacks, static_cast<std::size_t>(job->planes > 0 ? job->planes : 0) * (job->heads > 0 ? job->heads : 0));
      if (job->headBytes == nullptr) return PMM_ERR_HEAD_BYTES_MEMORY;
      job->headBytesPlanes = job->planes;
      job->headBytesHeads = job->heads;
    }
  }
  // The kind-table record is allocated once and reused by later rebuilds.
  if (job->pol.crpm == nullptr) {
    job->pol.crpm = ZothAllocArray<PMM_CRPMTable>(callbacks, 1);
    if (job->pol.crpm == nullptr) return PMM_ERR_CRPM_RECORD_MEMORY;
  }
  // With per-color masks the table depends on the plane codes, so it is built only by
  // PMM_ReAlloc_POLMaskPattern.
  if (icm->functionFlags & RSC_FN_MASK_PER_COLOR) return 0;
  return BuildAll(job, schedule, callbacks, false, false);
}

int PMM_ReAlloc_POLMaskPattern(PMM_MaskJob* job, const PMM_Schedule* schedule,
                               const ZOTH_CALLBACKS* callbacks) {
  RSC_ICMData* icm = job->icm;
  if (icm->polMaskSetCount <= 0) return 0;
  if (job->needsHeadBytes) {
    const int planes = job->planes, heads = job->heads;
    if (icm->functionFlags & RSC_FN_UND) {
      ZothRelease(callbacks, job->headBytes);
      job->headBytes = ZothAllocArray<std::uint8_t>(
          callbacks, static_cast<std::size_t>(planes > 0 ? planes : 0) * (heads > 0 ? heads : 0));
      if (job->headBytes == nullptr) return PMM_ERR_HEAD_BYTES_MEMORY;
      job->headBytesPlanes = static_cast<std::int16_t>(planes);
      job->headBytesHeads = static_cast<std::int16_t>(heads);
    }
    // The buffer must cover the current planes and heads. Its row stride is headBytesHeads, which
    // can be larger.
    if (job->headBytes == nullptr || job->headBytesPlanes < planes || job->headBytesHeads < heads)
      return PMM_ERR_BAD_DATA;
    // The whole buffer is zeroed first, so entries beyond the current planes and heads read 0.
    callbacks->set(job->headBytes, 0, static_cast<unsigned>(job->headBytesPlanes * job->headBytesHeads));
    const int C = icm->colorCount;
    const int rows = C > 0 ? icm->modeTableLength / C : 0;
    for (int p = 0; p < planes; ++p) {
      for (int h = 0; h < heads; ++h) {
        std::uint8_t byte;
        if (icm->tenthTable != nullptr && icm->tenthCount > 0) {
          int at = schedule->firstNozzleIndex(schedule->context, p);
          // The nozzle index is clamped to the last tenth-table entry, and a negative index is bad
          // data.
          if (at > icm->tenthCount - 1) at = icm->tenthCount - 1;
          if (at < 0) return PMM_ERR_BAD_DATA;
          byte = icm->tenthTable[at];
        } else {
          int k = -1;
          for (int i = 0; i < C && k < 0; ++i)
            if (job->planeCodes != nullptr && icm->colorCodes[i] == job->planeCodes[p]) k = i;
          if (k < 0 || rows < 1) return PMM_ERR_BAD_DATA;
          // Without a tenth table, the mode table holds rows of C bytes, one per color. The head
          // selects the row, clamped to the last one, and the plane's color selects the column.
          // For example, with C 4 and length 8 there are 2 rows, so head 3 reads modeTable[k + 4].
          byte = icm->modeTable[k + (h < rows - 1 ? h : rows - 1) * C];
        }
        job->headBytes[p * job->headBytesHeads + h] = byte;
      }
    }
  }
  const bool perPlane = (icm->functionFlags & RSC_FN_MASK_PER_COLOR) != 0;
  const bool ftrans = schedule != nullptr && schedule->ftransPassCount != nullptr &&
                      schedule->ftransPassCount(schedule->context) > 0;
  // Without per-color masks or transition passes, the table built by PMM_Alloc_POLMaskPattern
  // stays valid.
  if (!perPlane && !ftrans) return 0;
  if (job->pol.crpm == nullptr) {
    job->pol.crpm = ZothAllocArray<PMM_CRPMTable>(callbacks, 1);
    if (job->pol.crpm == nullptr) return PMM_ERR_CRPM_RECORD_MEMORY;
  }
  return BuildAll(job, schedule, callbacks, perPlane, true);
}

void PMM_Free_POLMask(PMM_MaskJob* job, const ZOTH_CALLBACKS* callbacks) {
  FreeSets(callbacks, job->pol.sets, job->pol.setCount);
  job->pol.setCount = 0;
  // The table is released through the record before the record itself.
  if (job->pol.crpm != nullptr) ZothRelease(callbacks, job->pol.crpm->table);
  ZothRelease(callbacks, job->pol.crpm);
  ZothRelease(callbacks, job->pol.workPatterns);
  ZothRelease(callbacks, job->pol.workInverses);
  ZothRelease(callbacks, job->pol.workInverse);
  ZothRelease(callbacks, job->headBytes);
}

// ---------------------------------------------------------------------------
// Masking kernels. Rows whose width is a multiple of 4 (every built pattern
// of 64 bytes, the 4-byte work words) run a 32-bit word at a time once the
// row position is word aligned; other widths byte by byte. Both give
// dst[i] = src[i] & row[(start + i) mod width].
// ---------------------------------------------------------------------------
namespace {

inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  __builtin_memcpy(&v, p, 4);
  return v;
}

inline void Store32(std::uint8_t* p, std::uint32_t v) { __builtin_memcpy(p, &v, 4); }

// Up to `kRows` rows ANDed into the source.
template <int kRows>
void MaskLine(const std::uint8_t* src, std::int32_t count, const PMM_MaskRow* masks, std::uint8_t* dst) {
  std::int32_t pos[kRows];
  bool words = true;
  for (int k = 0; k < kRows; ++k) {
    // Each row starts at start mod width. A row of width 0 keeps position 0.
    pos[k] = masks[k].width > 0 ? static_cast<std::int32_t>(masks[k].start % static_cast<std::uint32_t>(masks[k].width)) : 0;
    // The word path requires every row width to be a positive multiple of 4. Positions advancing
    // by 4 from an aligned start then hit width exactly, which is why the wrap test is ==.
    words = words && masks[k].width % 4 == 0 && masks[k].width > 0;
  }
  std::int32_t i = 0;
  auto byteStep = [&]() {
    std::uint8_t v = src[i];
    for (int k = 0; k < kRows; ++k) {
      v = static_cast<std::uint8_t>(v & masks[k].row[pos[k]]);
      if (++pos[k] == masks[k].width) pos[k] = 0;
    }
    dst[i] = v;
    ++i;
  };
  if (words) {
    // Bytes until the first row is word aligned; the others follow as they
    // are when they share its alignment, else byte by byte throughout.
    bool aligned = true;
    // When every row's position is congruent with row 0's mod 4, aligning row 0 aligns them all.
    // For example, width 64 and start 70 give position 6, and two byte steps reach 8.
    for (int k = 1; k < kRows; ++k) aligned = aligned && (pos[k] - pos[0]) % 4 == 0;
    if (aligned) {
      while (i < count && pos[0] % 4 != 0) byteStep();
      while (i + 4 <= count) {
        // memcpy loads and stores use the same host byte order, so the 32-bit AND equals four byte
        // ANDs at any alignment.
        std::uint32_t v = Load32(src + i);
        for (int k = 0; k < kRows; ++k) {
          v &= Load32(masks[k].row + pos[k]);
          pos[k] += 4;
          if (pos[k] == masks[k].width) pos[k] = 0;
        }
        Store32(dst + i, v);
        i += 4;
      }
    }
  }
  while (i < count) byteStep();
}

}  // namespace

void PMM_Masking_RasterData_pol(const std::uint8_t* src, std::int32_t count,
                                const PMM_MaskRow* masks, std::uint8_t* dst) {
  MaskLine<1>(src, count, masks, dst);
}

void PMM_Masking_RasterData_polpol(const std::uint8_t* src, std::int32_t count,
                                   const PMM_MaskRow* masks, std::uint8_t* dst) {
  MaskLine<2>(src, count, masks, dst);
}

int PMM_CheckKindPOLMaskPatternExists(std::uint16_t flags) { return (flags & 0x024F) != 0 ? 1 : 0; }

int PMM_CheckKindGradationDispersionPOL(std::uint16_t flags) { return (flags & kGradation) != 0 ? 1 : 0; }

int PMM_CountPOLMaskSetNum(const PMM_POLMaskInfo*) { return -1; }

int PMM_GetPOLMaskGrad(const PMM_Schedule* schedule, const PMM_POLMaskInfo* info,
                       const RSC_POLMaskKind* kinds, int plane, int head, int nozzle,
                       std::uint8_t* mark, std::uint8_t* maskByte) {
  PMM_NozzleWindow w{};
  if (schedule == nullptr || schedule->nozzleWindow == nullptr) return PMM_ERR_BAD_DATA;
  const int rc = schedule->nozzleWindow(schedule->context, head, plane, &w);
  if (rc != 0) return rc;
  if (nozzle < w.firstNozzle || nozzle >= w.endNozzle) return PMM_ERR_NOZZLE_RANGE;
  // The mark is written for every nozzle in the window. Only marks whose low 7 bits are 2 or 3 go
  // on to a mask byte, and other returns leave *maskByte unchanged.
  const int i = nozzle - w.firstNozzle;
  *mark = w.marks[i];
  const int low = w.marks[i] & 0x7F;
  if (low != 2 && low != 3) return 0;
  const PMM_CRPMTable* crpm = info->crpm;
  if (crpm == nullptr || crpm->table == nullptr || crpm->columns < 1) return PMM_ERR_BAD_DATA;
  // A plane beyond the table's columns wraps onto them, so a single-column table serves every
  // plane.
  const int column = plane % crpm->columns;
  int row, grade, position;
  bool overlap = false;
  // A nozzle in the previous pass's overlap uses that mask at grade 0, and one in the next pass's
  // overlap uses grade 1. Otherwise the nozzle's own mask and pass index are used, with mark 2
  // giving grade 0 and mark 3 grade 1.
  if (nozzle >= w.prevOverlapFirst && nozzle < w.prevOverlapEnd && w.prevMask != nullptr) {
    row = w.prevMask[nozzle - w.prevOverlapFirst];
    grade = 0;
    position = nozzle - w.prevOverlapFirst;
    overlap = true;
  } else if (nozzle >= w.nextOverlapFirst && nozzle < w.nextOverlapEnd && w.nextMask != nullptr) {
    row = w.nextMask[nozzle - w.nextOverlapFirst];
    grade = 1;
    position = nozzle - w.nextOverlapFirst;
    overlap = true;
  } else {
    row = w.maskId[i];
    grade = low == 2 ? 0 : 1;
    position = w.passIndex[i];
  }
  if (row < 0 || row >= crpm->rows) return PMM_ERR_BAD_DATA;
  const int x = crpm->table[row * crpm->columns + column];
  if (x < 0 || x >= info->setCount) return PMM_ERR_BAD_DATA;
  const PMM_POLMaskSet& set = info->sets[x];
  if (set.rowCount < 1 || set.grade[grade] == nullptr) return PMM_ERR_BAD_DATA;
  if (overlap) {
    // In an overlap, the table's per-cell offset is added only for sets whose gradeFlag is 1.
    if (set.gradeFlag == 1 && crpm->offsets != nullptr) position += crpm->offsets[row * crpm->columns + column];
  } else {
    int a = 0;
    // For bit-flag kinds with mark 3 and a width in [1, rowCount - 1], the position moves on by
    // rowCount - polWidth. For example, rowCount 8, width 3 and position 6 give 11, which wraps to
    // 3.
    if ((kinds[x].flags & RSC_POL_BIT_FLAGS) && low == 3 && w.polWidth >= 1 && w.polWidth <= set.rowCount - 1)
      a = set.rowCount - w.polWidth;
    position += a;
  }
  position %= set.rowCount;
  // C++ % keeps the sign of the dividend, so a negative result is lifted back into [0, rowCount).
  if (position < 0) position += set.rowCount;
  *maskByte = set.grade[grade][position];
  return 0;
}
