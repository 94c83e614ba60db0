// The engine's exported interface and instance: creation with copies of the
// caller's records, value setting before the job starts, job start (print
// mode, resources, data sets), the per-page and per-group calls and the
// queries.
#include "engine/HVN8Api.h"

#include <cstring>
#include <limits>

#include "engine/HVN8ApiInstance.h"
#include "engine/HVN8ColorAdjust3D.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8ResReadCtrl.h"

namespace {

// This is the value HVN_GetDefaultValue puts into each of the twelve duty words.
constexpr std::int32_t kDutyDefault = 1024;

// Detail results of copying the option record's blobs.
constexpr int kErrCopyPrinterId = 9051;
constexpr int kErrCopyCalib = 9052;
constexpr int kErrCopyUserColor = 9053;
// These are detail codes recorded with HVNSetErrorInfo when instance creation fails.
constexpr int kErrCallbacks = 9021;
constexpr int kErrMemMgr = 9022;
constexpr int kErrClrMgr = 9012;
// These are detail codes for refused additional LUTs, ids 1280 and 1281.
constexpr int kErrAddLutNoRh = 20401;
constexpr int kErrAddLutDuty = 20402;
// These codes are both recorded and returned by HVN_SetDutyFactorValue.
constexpr int kErrDutyNull = 2201;
constexpr int kErrDutyRange = 2203;

// The instance pointer is cast without any check; each public call tests it for null itself.
HVNInstance* Inst(void* p) { return static_cast<HVNInstance*>(p); }
bool Started(const HVNInstance* in) { return (in->state & HVN_STATE_STARTED) != 0; }

// Bytes are read little-endian, so 04 00 00 00 reads as 4.
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// A deep copy of a blob of `size` bytes (0 = refused) into the instance's
// memory; the copy is null when there is no blob.
int CopyBlob(const std::uint8_t* blob, std::uint32_t size, const std::uint8_t** out, int code,
             HVNInstance* in) {
  *out = nullptr;
  // A missing blob is allowed and leaves no copy. A present blob whose size reads as 0 is refused
  // with the caller's code.
  if (blob == nullptr) return 0;
  if (size == 0) return code;
  auto* copy = static_cast<std::uint8_t*>(HVNAllocMem(in->mem, size));
  if (copy == nullptr) return code;
  // The copy goes through the caller's memcpy callback.
  in->create.callback.memcpy(copy, blob, size);
  *out = copy;
  return 0;
}

// The record is copied whole, then its three pointers are nulled, so that on failure no pointer
// into the caller's memory remains in the instance.
int SetOptionInfo(HVNInstance* in, const _HVN_OPTION_INFO* src) {
  _HVN_OPTION_INFO& o = in->create.option;
  o = *src;
  o.printerId = nullptr;
  o.calibTable = nullptr;
  o.userColor = nullptr;
  const std::uint8_t* copies[3] = {};
  // Each size comes from the blob's own header, read by the size helpers further down.
  int rc = CopyBlob(src->printerId, HVNGetPrinterIdSize(src->printerId), &copies[0],
                    kErrCopyPrinterId, in);
  if (rc == 0) {
    rc = CopyBlob(src->calibTable, HVNGetCalibTableSize(src->calibTable), &copies[1],
                  kErrCopyCalib, in);
  }
  if (rc == 0) {
    rc = CopyBlob(src->userColor, HVNGetUserColorSize(src->userColor), &copies[2],
                  kErrCopyUserColor, in);
  }
  // On any failure the copies made so far are released together; entries never reached are still
  // null.
  if (rc != 0) {
    for (const std::uint8_t* c : copies) HVNFreeMem(in->mem, const_cast<std::uint8_t*>(c));
    return rc;
  }
  o.printerId = copies[0];
  o.calibTable = copies[1];
  o.userColor = copies[2];
  return 0;
}

// Twelve words of a pattern-dither upper-value set: the output positions of
// colour codes 1 and 2 take 0..255, every other position 0. Stored word by
// word while checked.
int SetPatternUpper(HVNInstance* in, LONG* dst, const std::int32_t* v, int rangeCode,
                    int otherCode) {
  // The two allowed positions come from the value-time colour manager that HVN_SetValue creates.
  const std::int32_t p1 = HVNGetOutputColorOrder(in->valueClr, 1);
  const std::int32_t p2 = HVNGetOutputColorOrder(in->valueClr, 2);
  for (int i = 0; i < 12; ++i) {
    if (i == p1 || i == p2) {
      // The unsigned cast rejects negatives as well as values over 255: -1 becomes 4294967295.
      if (static_cast<std::uint32_t>(v[i]) > 255u) return rangeCode;
    } else if (v[i] != 0) {
      return otherCode;
    }
    dst[i] = v[i];
  }
  return 0;
}

// Copies an additional LUT (ids 1280, 1281); only for RH output with a
// valid duty-factor block of the second intent.
int SetCopyAdditionalLUT(HVNInstance* in, int slot, const HVNAdditionalLutValue* v) {
  // An additional LUT is accepted only when RH output was asked for at creation.
  if ((in->create.outputKinds & HVN_OUTPUT_RH) == 0) {
    HVNSetErrorInfo(kErrAddLutNoRh);
    return 1;
  }
  if (HVNCheckDutyFactorParam(in->param.duty[1], DFMODE_ID) != 0) {
    HVNSetErrorInfo(kErrAddLutDuty);
    return 1;
  }
  // A non-positive size or missing data is refused without recording error info.
  if (v->size <= 0 || v->data == nullptr) return 1;
  auto* copy = static_cast<BYTE*>(HVNAllocMem(in->mem, static_cast<std::uint32_t>(v->size)));
  if (copy == nullptr) return 1;
  in->create.callback.memcpy(copy, v->data, static_cast<std::size_t>(v->size));
  // The slot is 0 or 1 and holds the size together with the instance-owned copy.
  in->param.additional[slot] = {v->size, copy};
  return 0;
}

int SetValueById(HVNInstance* in, int id, const void* value) {
  // The value is read as 32-bit words. How many words are read depends on the id: one for 16, 17
  // and 258, twelve for 256, 257, 768 and 769.
  const auto* w = static_cast<const std::int32_t*>(value);
  switch (id) {
    case 16:
      // The unsigned cast accepts only 0 and 1; negative values fail too.
      if (static_cast<std::uint32_t>(w[0]) > 1u) return 20123;
      // The reduction method can be set only when the halftone conversion type is
      // HVN_CONV_REDUCE_H.
      if (in->create.halftone.convType != HVN_CONV_REDUCE_H) return 20124;
      in->param.reductionMethod = w[0];
      return 0;
    case 17:
      // Only 0 and 3 are accepted, and 3 also needs the text-edge condition on the halftone info.
      if (w[0] != 0 && w[0] != 3) return 20121;
      if (w[0] == 3 && !IsTextEdge07Condition(&in->create.halftone, in->valueClr)) return 20122;
      in->param.textEnhance = w[0];
      return 0;
    case 256:
      return SetPatternUpper(in, in->param.pdUpper[0], w, 20112, 20117);
    case 257:
      return SetPatternUpper(in, in->param.pdUpper[1], w, 20113, 20118);
    case 258:
      if (static_cast<std::uint32_t>(w[0]) > 1u) return 20114;
      in->param.underWhite = w[0];
      if (w[0] == 1 && in->create.image.inputKind != 4) return 20115;
      return 0;
    case 768:
    case 769: {
      // id - 768 selects the duty set, so 769 writes duty[1].
      LONG* duty = in->param.duty[id - 768];
      if (HVNCheckDutyFactorParam(duty, DFMODE_ID) == 0) return id == 768 ? 20107 : 20108;
      for (int i = 0; i < 12; ++i) duty[i] = w[i];
      return 0;
    }
    case 1024:
      // The WPrint helpers return 1 on success, which maps to 0 here and to the id's own error
      // code otherwise.
      return HVNSetColorCvtWPrintOutputInfo(&in->param.wprint, w) == 1 ? 0 : 20109;
    case 1025:
      return HVNSetColorCvtWPrintWInfo(&in->param.wprint, w) == 1 ? 0 : 20110;
    case 1026:
      return HVNSetColorCvtWPrintReductionInfo(
                 &in->param.wprint, static_cast<const HVNWPrintReductionInfo*>(value), in->mem) == 1
                 ? 0
                 : 20111;
    case 1280:
    case 1281:
      // 1280 goes to slot 0 with failure code 20119, and 1281 to slot 1 with 20120.
      return SetCopyAdditionalLUT(in, id - 1280, static_cast<const HVNAdditionalLutValue*>(value)) ==
                     0
                 ? 0
                 : (id == 1280 ? 20119 : 20120);
    default:
      // Any id not listed above is refused with 20106.
      return 20106;
  }
}

// The double-gamma values of the first intent (step 10 of the job start).
void StoreDoubleGamma(HVNInstance* in, const HVNResReadController* reader) {
  const HVNLutResParser* lut = HVNGetLutParser(reader, 0);
  const bool color = in->create.halftone.inkSet != 0;
  // The LUT's values are taken as colour or mono according to the ink set. Without a LUT they are
  // -1.
  in->lutDbl0 = lut == nullptr ? -1
                               : (color ? HVNGetLutColorDblGamma0(lut) : HVNGetLutMonoDblGamma0(lut));
  in->lutDbl255 = lut == nullptr ? -1
                                 : (color ? HVNGetLutColorDblGamma255(lut)
                                          : HVNGetLutMonoDblGamma255(lut));
  // A LUT value is kept only when the reader's value for the first intent agrees; otherwise it
  // becomes -1.
  if (in->lutDbl0 != HVNGetDblGamma0(reader, 0)) in->lutDbl0 = -1;
  if (in->lutDbl255 != HVNGetDblGamma255(reader, 0)) in->lutDbl255 = -1;
  // Every pair is cleared first, so colours past the output count, and every colour when there is
  // no SML, read -1.
  for (auto& pair : in->smlDbl) pair[0] = pair[1] = -1;
  const HVNSmlResParser* sml = HVNGetSmlParser(reader, 0, 0);
  const std::int32_t n = HVNGetOutputColorNum(in->clr);
  // The output colour count must be 1 to 12, the same range HVN_GetDoubleGamma checks before it
  // reads these pairs.
  if (sml == nullptr || n < 1 || n > 12) return;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t code = HVNGetOutputColorCode(in->clr, i);
    in->smlDbl[i][0] = HVNGetSmlDoubleGamma0(sml, code);
    in->smlDbl[i][1] = HVNGetSmlDoubleGamma255(sml, code);
  }
}

// Steps 3 to 10 of the job start, on a read controller the caller deletes.
int StartJobWith(HVNInstance* in, HVNResReadController* reader) {
  HVNCreateParamInfo& cp = in->create;
  // A missing reader gets the same 20205 as the print-mode, ink and resource failures of this
  // phase.
  if (reader == nullptr) return 20205;
  if (HVNFindPrintMode(reader, &cp.halftone, &cp.option) != 0) return 20205;
  const std::int32_t black = HVNGetBlackInkCode(reader);
  if (black == -1) return 20205;
  in->clr = HVNCreateClrMgr(cp.halftone.inkSet, cp.halftone.dotMode, black, in->mem);
  if (in->clr == nullptr) {
    HVNSetErrorInfo(kErrClrMgr);
    return 20205;
  }
  if (HVNReadAllResource(reader, in->clr) != 0) return 20205;
  HVNHtController* ht = nullptr;
  // A halftone controller is built only for ESCP2 or ESCP3 output, so an RH-only job has none.
  if ((cp.outputKinds & (HVN_OUTPUT_ESCP2 | HVN_OUTPUT_ESCP3)) != 0) {
    ht = HVNCreateHtController(&cp.image, &cp.halftone, &cp.option, &in->param, in->clr, in->mem);
    if (ht == nullptr) return 20206;
  }
  if ((cp.outputKinds & HVN_OUTPUT_ESCP2) != 0) {
    in->escp2 = HVNCreateESCP2Data(reader, ht, &cp.halftone, &cp.option, &in->param,
                                   &cp.callback, in->clr, in->mem, DFMODE_ID);
    if (in->escp2 == nullptr) return 20207;
  }
  if ((cp.outputKinds & HVN_OUTPUT_ESCP3) != 0) {
    in->escp3 = HVNCreateESCP3Data(reader, ht, &cp.halftone, &cp.option, &in->param,
                                   &cp.callback, in->clr, in->mem, DFMODE_ID);
    if (in->escp3 == nullptr) return 20208;
  }
  // The reduce conversion is refused with any of these: user LUT data, a WPrint output mode,
  // under-white, a LUT that is not 3D/4D, or an input kind above 100.
  if (cp.halftone.convType == HVN_CONV_REDUCE_H &&
      (HVNGetLutUserData(in->escp2) != nullptr || in->param.wprint.outputMode != -1 ||
       in->param.underWhite != 0 || HVNIfLutType3D4D(ht) != 1 || cp.image.inputKind > 100)) {
    return 20218;
  }
  if ((cp.outputKinds & HVN_OUTPUT_RH) != 0) {
    in->rh = HVNCreateRHData(reader, &cp.halftone, &cp.option, &in->param, &cp.callback, in->clr,
                             in->mem, DFMODE_ID);
    if (in->rh == nullptr) return 20209;
  }
  // Only ESCP2 output keeps the controller, with resource data attached and, for halftone types 5
  // and 6, hybrid error diffusion. For other outputs it is freed, so in->ht stays null unless
  // ESCP2 was asked for.
  if ((cp.outputKinds & HVN_OUTPUT_ESCP2) != 0) {
    if (HVNSetResourceData(ht, in->escp2, in->clr, in->mem) != 0) return 20210;
    const std::int32_t type = cp.halftone.halftoneType;
    if ((type == 5 || type == 6) &&
        HVNSetHybridED(ht, &cp.image, &cp.halftone, &cp.option, in->clr, in->mem) != 0) {
      return 20211;
    }
  } else if (ht != nullptr) {
    if (HVNFreeMem(in->mem, ht) != 0) return 20212;
    ht = nullptr;
  }
  in->ht = ht;
  // The double-gamma values are stored last, after every other step has succeeded.
  StoreDoubleGamma(in, reader);
  return 0;
}

}  // namespace

// A 0x20 header holds a one-byte length, with 2 header bytes added. A 0x30 header holds a two-byte
// little-endian length with 3 added, so 0x30 0x10 0x01 gives 16 + 256 + 3 = 275. Any other first
// byte gives 0, which CopyBlob refuses.
std::uint32_t HVNGetPrinterIdSize(const std::uint8_t* p) {
  if (p == nullptr) return 0;
  if (p[0] == 0x20) return p[1] + 2u;
  if (p[0] == 0x30) return p[1] + 256u * p[2] + 3u;
  return 0;
}

// The first four bytes give the size. A value below 4 reads as 0 and is refused.
std::uint32_t HVNGetCalibTableSize(const std::uint8_t* p) {
  if (p == nullptr) return 0;
  const std::uint32_t n = Le32(p);
  return n < 4 ? 0 : n;
}

std::uint32_t HVNGetUserColorSize(const std::uint8_t* p) {
  if (p == nullptr) return 0;
  // The size is byte 0 times the little-endian word in bytes 2-3, plus 4. For example 3 and 0x0010
  // give 3 * 16 + 4 = 52.
  return p[0] * (p[2] | (std::uint32_t{p[3]} << 8)) + 4u;
}

int HVN_GetDefaultValue(_HVN_OPTION_INFO* o) {
  // A null record gives 101. Otherwise the record is value-initialised before the non-zero
  // defaults are written.
  if (o == nullptr) return 101;
  *o = _HVN_OPTION_INFO{};
  o->gamma = -1;
  o->mono_gamma = 220;
  for (std::int32_t& d : o->duty) d = kDutyDefault;
  o->docType2 = -1;
  o->inkMode2 = -1;
  return 0;
}

int HVN_SetDutyFactorValue(_HVN_OPTION_INFO* o, int factor) {
  if (o == nullptr) {
    HVNSetErrorInfo(kErrDutyNull);
    return kErrDutyNull;
  }
  // A factor outside HVN_DUTY_MIN..HVN_DUTY_MAX is refused before any word is written, so the
  // record is left unchanged.
  if (factor < HVN_DUTY_MIN || factor > HVN_DUTY_MAX) {
    HVNSetErrorInfo(kErrDutyRange);
    return kErrDutyRange;
  }
  // "DUTY_FACTOR_MODE" as four little-endian words.
  for (int i = 0; i < 4; ++i) o->duty[i] = static_cast<std::int32_t>(Le32(
                                  reinterpret_cast<const std::uint8_t*>(DFMODE_ID) + 4 * i));
  // Word 4 holds the factor and words 5 to 11 are set to -1.
  o->duty[4] = factor;
  for (int i = 5; i < 12; ++i) o->duty[i] = -1;
  return 0;
}

int HVN_GetOutputColorOrderRough(int inkSet, signed char* order, _HVN_CALLBACK_FUNC* cb) {
  if (order == nullptr || cb == nullptr) return 0;
  // A temporary memory manager is created and deleted before return, so nothing outlives the call.
  HVNMemMgr* mem = HVNCreateMemMgr(cb->calloc, cb->free);
  if (mem == nullptr) return 0;
  const HVNClrMgr* clr = HVNCreateClrMgr(inkSet, 1, 0, mem);
  // dot mode 1 is tried first, then 0x22 if no colour manager results.
  if (clr == nullptr) clr = HVNCreateClrMgr(inkSet, 0x22, 0, mem);
  int n = 0;
  if (clr != nullptr) {
    n = HVNGetRealOutputColorNum(clr);
    for (int i = 0; i < n; ++i) {
      const std::int32_t code = HVNGetRealOutputColorCode(clr, i);
      // Any code of 255 makes the result 0, even though earlier entries of order have already been
      // written.
      if (code == 255) {
        n = 0;
        break;
      }
      order[i] = static_cast<signed char>(code);
    }
  }
  HVNDeleteMemMgr(mem);
  return n;
}

int HVN_CreateInstanceEx(void** out, const _HVN_IMAGE_INFO* image,
                         const _HVN_HALFTONE_INFO* halftone, const _HVN_OPTION_INFO* option,
                         _HVN_CALLBACK_FUNC* cb, int outputKinds) {
  // *out is nulled before the other checks, so every failure leaves the caller with a null
  // instance.
  if (out == nullptr) return 20001;
  *out = nullptr;
  if (image == nullptr || halftone == nullptr || cb == nullptr) return 20001;
  // All eight string and memory callbacks must be present. calloc and free go to the memory
  // manager instead.
  if (cb->memcpy == nullptr || cb->memset == nullptr || cb->memcmp == nullptr ||
      cb->strcpy == nullptr || cb->strcmp == nullptr || cb->strncmp == nullptr ||
      cb->strlen == nullptr || cb->atoi == nullptr) {
    HVNSetErrorInfo(kErrCallbacks);
    return 20002;
  }
  // The defaults live on the stack only for this call; SetOptionInfo copies them into the
  // instance.
  _HVN_OPTION_INFO defaults;
  if (option == nullptr) {
    HVN_GetDefaultValue(&defaults);
    option = &defaults;
  }
  HVNMemMgr* mem = HVNCreateMemMgr(cb->calloc, cb->free);
  if (mem == nullptr) {
    HVNSetErrorInfo(kErrMemMgr);
    return 20003;
  }
  // The instance itself comes from its own memory manager. HVN_DeleteInstance deletes only that
  // manager.
  auto* in = static_cast<HVNInstance*>(HVNAllocMem(mem, sizeof(HVNInstance)));
  if (in == nullptr) {
    HVNDeleteMemMgr(mem);
    return 20004;
  }
  in->mem = mem;
  in->create.image = *image;
  in->create.halftone = *halftone;
  in->create.callback = *cb;
  if (SetOptionInfo(in, option) != 0) {
    HVNDeleteMemMgr(mem);
    return 20005;
  }
  in->create.outputKinds = outputKinds;
  // Both duty sets start from the option's twelve duty words, and both pattern-dither upper sets
  // start at zero.
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 12; ++i) {
      in->param.duty[k][i] = in->create.option.duty[i];
      in->param.pdUpper[k][i] = 0;
    }
  }
  HVNSetHVNColorCvtWPrintParamDefaultValue(&in->param.wprint);
  // -1 marks the reduction method as not set, until id 16 sets it.
  in->param.reductionMethod = -1;
  in->lutDbl0 = -1;
  in->lutDbl255 = -1;
  in->state = HVN_STATE_CREATED;
  *out = in;
  return 0;
}

int HVN_SetValue(void* instance, int id, const void* value) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr) return 20101;
  if (value == nullptr) return 20102;
  // The value-time colour manager is built on the first call, with black code 0. It is built
  // before the state checks, so a refused call still creates it.
  if (in->valueClr == nullptr) {
    in->valueClr = HVNCreateClrMgr(in->create.halftone.inkSet, in->create.halftone.dotMode, 0,
                                   in->mem);
    if (in->valueClr == nullptr) return 20116;
  }
  // The checks run in a fixed order: the one-step instance first, then not created, then already
  // started.
  if ((in->state & HVN_STATE_ONE_STEP) != 0) return 20103;
  if ((in->state & HVN_STATE_CREATED) == 0) return 20104;
  if (Started(in)) return 20105;
  const int rc = SetValueById(in, id, value);
  // HVN_STATE_VALUE_SET is added only when the id's value is accepted.
  if (rc == 0) in->state |= HVN_STATE_VALUE_SET;
  return rc;
}

int HVN_StartJob(void* instance) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr) return 20201;
  if ((in->state & HVN_STATE_ONE_STEP) != 0) return 20202;
  if ((in->state & HVN_STATE_CREATED) == 0) return 20203;
  if (Started(in)) return 20204;
  // The WPrint parameters, including any set through ids 1024 to 1026, are checked before any
  // resource is read.
  if (HVNCheckColorCvtWPrintParam(&in->param.wprint) != 1) return 20217;
  HVNResReadController* reader = HVNCreateResReadController(&in->create.callback, in->mem);
  const int rc = StartJobWith(in, reader);
  if (rc != 0) return rc;
  // The option blobs are freed only after every start step succeeds. They exist from creation
  // until the job starts.
  if (HVNDeleteResReadController(reader) != 0) return 20213;
  _HVN_OPTION_INFO& o = in->create.option;
  if (HVNFreeMem(in->mem, const_cast<std::uint8_t*>(o.printerId)) != 0) return 20214;
  o.printerId = nullptr;
  if (HVNFreeMem(in->mem, const_cast<std::uint8_t*>(o.calibTable)) != 0) return 20215;
  o.calibTable = nullptr;
  if (HVNFreeMem(in->mem, const_cast<std::uint8_t*>(o.userColor)) != 0) return 20216;
  o.userColor = nullptr;
  // STARTED is set last, so the start-gated queries see it only after a complete start.
  in->state |= HVN_STATE_STARTED;
  return 0;
}

int HVN_CreateInstance(void** out, const _HVN_IMAGE_INFO* image,
                       const _HVN_HALFTONE_INFO* halftone, const _HVN_OPTION_INFO* option,
                       _HVN_CALLBACK_FUNC* cb, int outputKinds) {
  // Creation errors collapse to 201 and start errors to 202; the detail codes are not passed on.
  if (HVN_CreateInstanceEx(out, image, halftone, option, cb, outputKinds) != 0) return 201;
  // A failed start leaves the created instance in *out for the caller to
  // delete.
  if (HVN_StartJob(*out) != 0) return 202;
  // HVN_STATE_ONE_STEP makes later HVN_SetValue and HVN_StartJob calls fail with 20103 and 20202.
  Inst(*out)->state |= HVN_STATE_ONE_STEP;
  return 0;
}

// Only a null instance is an error; otherwise the call returns 0 and changes nothing.
int HVN_EndJob(void* instance) { return instance == nullptr ? 20301 : 0; }

int HVN_DeleteInstance(void* instance) {
  // A null instance is accepted, and 0 is returned.
  if (instance == nullptr) return 0;
  HVNDeleteMemMgr(Inst(instance)->mem);
  return 0;
}

int HVN_SetBRSFunc(void* instance, const _HVN_BRS_FUNC* brs) {
  HVNInstance* in = Inst(instance);
  // Codes are 301 for a null argument, 303 before the job start, and 302 when the controller
  // refuses.
  if (in == nullptr || brs == nullptr) return 301;
  if (!Started(in)) return 303;
  return HVNSetBrs(in->ht, brs) == 0 ? 0 : 302;
}

int HVN_SetDataShiftFunc(void* instance, const int* tables) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr || tables == nullptr) return 401;
  if (!Started(in)) return 403;
  return HVNSetDataShift(in->ht, tables, in->clr) == 0 ? 0 : 402;
}

int HVN_SetABRFunc(void* instance, int value) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr) return 1601;
  if (!Started(in)) return 1603;
  // A job without RH data returns 1602, the same code as a refused value.
  if (in->rh == nullptr) return 1602;
  return HVNSetABR(in->rh, value) == 0 ? 0 : 1602;
}

int HVN_ResetSwitchingPos(void* instance, const int* switching) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr || switching == nullptr) return 501;
  // Unlike HVN_StartPage, this call does not check the started state.
  return HVNResetSwitchingPos(in->ht, switching, in->mem) == 0 ? 0 : 502;
}

int HVN_StartPage(void* instance, const int* switching) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr || switching == nullptr) return 601;
  if (!Started(in)) return 603;
  return HVNStartPage(in->ht, switching, in->mem) == 0 ? 0 : 602;
}

int HVN_Halftone(void* instance, unsigned char** out, int* dotsPlaced, const void** in,
                 const unsigned char** intent, int start, int pixels, int lines, int lineNumber) {
  HVNInstance* inst = Inst(instance);
  // Only the instance, out and in are checked. dotsPlaced and intent go to HVNHalftone as given.
  if (inst == nullptr || out == nullptr || in == nullptr) return 701;
  return HVNHalftone(inst->ht, out, dotsPlaced, reinterpret_cast<const BYTE* const*>(in), intent,
                     start, pixels, lines, lineNumber) == 0
             ? 0
             : 702;
}

int HVN_ConvertColor(void* instance, unsigned char** out, int* writtenStart, int* writtenLength,
                     const void** in, const unsigned char** intent, int start, int pixels,
                     int lines, int lineNumber) {
  HVNInstance* inst = Inst(instance);
  if (inst == nullptr || out == nullptr || in == nullptr) return 801;
  return HVNConvertColor(inst->ht, out, writtenStart, writtenLength,
                         reinterpret_cast<const BYTE* const*>(in), intent, start, pixels, lines,
                         lineNumber) == 0
             ? 0
             : 802;
}

int HVN_EndPage(void* instance) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr) return 901;
  // The controller's result is not checked; a non-null instance always returns 0.
  HVNEndPage(in->ht);
  return 0;
}

int HVN_GetOutputColorOrder(void* instance, signed char* order) {
  HVNInstance* in = Inst(instance);
  // 0 stands for any failure: a null argument, a job not yet started, or a code of 255.
  if (in == nullptr || order == nullptr || !Started(in)) return 0;
  const int n = HVNGetRealOutputColorNum(in->clr);
  for (int i = 0; i < n; ++i) {
    const std::int32_t code = HVNGetRealOutputColorCode(in->clr, i);
    // Entries before a 255 code have already been written to order.
    if (code == 255) return 0;
    order[i] = static_cast<signed char>(code);
  }
  return n;
}

int HVN_GetOutputBufferSize(void* instance, int* sizes) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr || sizes == nullptr) return 1001;
  if (!Started(in)) return 1004;
  const int n = HVNGetRealOutputColorNum(in->clr);
  if (n <= 0) return 1002;
  for (int i = 0; i < n; ++i) {
    // There is one size per real output colour. A zero size returns 1003 with the earlier sizes
    // already written.
    sizes[i] = HVNGetWriteOutBufSize(in->ht, i);
    if (sizes[i] == 0) return 1003;
  }
  return 0;
}

int HVN_GetInkBufferSize(void* instance, int* size) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr || size == nullptr) return 1101;
  if (!Started(in)) return 1103;
  *size = HVNGetWriteInkBufSize(in->ht);
  // The size is written even when it is 0, and 0 makes the call return 1102.
  return *size == 0 ? 1102 : 0;
}

int HVN_GetDotCount(void* instance, unsigned int* counts, int digits) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr || counts == nullptr) return 1201;
  // With digits 0 to 9, d is 10^digits.
  if (digits < 0 || digits > 9) return 1203;
  // The counter is given 36 entries and reports how many it filled; counts must hold that many.
  std::uint64_t raw[3 * 12] = {};
  const int n = HVNGetHtCtrlDotCounter(in->ht, raw);
  if (n <= 0) return 1202;
  std::uint64_t d = 1;
  for (int i = 0; i < digits; ++i) d *= 10;
  int rc = 0;
  for (int i = 0; i < n; ++i) {
    // Rounded to the nearest multiple of 10^digits; the sum cannot wrap as
    // a count stays far below 2^64 - 10^9.
    const std::uint64_t q = (raw[i] + d / 2) / d;
    // A count too large for 32 bits is stored as 0xFFFFFFFF. The loop goes on, and 1204 is
    // returned at the end.
    if (q > std::numeric_limits<unsigned int>::max()) {
      counts[i] = 0xFFFFFFFFu;
      rc = 1204;
    } else {
      counts[i] = static_cast<unsigned int>(q);
    }
  }
  return rc;
}

int HVN_GetDotCount64(void* instance, std::uint64_t* counts) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr || counts == nullptr) return 1301;
  // Counts go straight into the caller's array, which needs as many entries as the 36 the 32-bit
  // variant provides.
  return HVNGetHtCtrlDotCounter(in->ht, counts) > 0 ? 0 : 1302;
}

int HVN_GetSlut(void* instance, unsigned char** slut, int* size) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr || slut == nullptr || size == nullptr) return 1401;
  if (!Started(in)) return 1403;
  BYTE* data = nullptr;
  DWORD bytes = 0;
  // The table comes from the ESCP3 data, so outputs are written only when HVNGetSlut succeeds.
  if (HVNGetSlut(in->escp3, &data, &bytes) != 0) return 1402;
  *slut = data;
  *size = static_cast<int>(bytes);
  return 0;
}

int HVN_GetDoubleGamma(void* instance, int* lut0, int* lut255, int* color0, int* color255) {
  HVNInstance* in = Inst(instance);
  if (in == nullptr) return 1501;
  if (lut0 == nullptr || lut255 == nullptr || color0 == nullptr || color255 == nullptr) {
    return 1502;
  }
  if (!Started(in)) return 1508;
  *lut0 = in->lutDbl0;
  *lut255 = in->lutDbl255;
  const int n = HVNGetOutputColorNum(in->clr);
  if (n < 1 || n > 12) return 1503;
  for (int i = 0; i < n; ++i) {
    color0[i] = in->smlDbl[i][0];
    color255[i] = in->smlDbl[i][1];
  }
  // The checks run in order: 1504 for an unknown LUT value, 1505 for an unknown colour value, 1506
  // when colours differ from colour 0, 1507 when the LUT differs from the colours. 0 means all
  // agree.
  if (in->lutDbl0 == -1 || in->lutDbl255 == -1) return 1504;
  for (int i = 0; i < n; ++i) {
    if (color0[i] == -1 || color255[i] == -1) return 1505;
  }
  for (int i = 1; i < n; ++i) {
    if (color0[i] != color0[0] || color255[i] != color255[0]) return 1506;
  }
  if (in->lutDbl0 != color0[0] || in->lutDbl255 != color255[0]) return 1507;
  return 0;
}

namespace {
// The RH data getters: base + 1 for a missing argument, base + 3 before the
// job start, base + 2 when the set (or the asked part of it) is absent.
template <class Get>
int RhBlock(void* instance, unsigned char** data, int* size, int base, Get get) {
  // For base 1700 the codes are 1701 for a missing argument, 1703 before the job start, and 1702
  // when the getter fails.
  HVNInstance* in = Inst(instance);
  if (in == nullptr || data == nullptr || size == nullptr) return base + 1;
  if (!Started(in)) return base + 3;
  void* record = nullptr;
  DWORD bytes = 0;
  if (get(in, &record, &bytes) != 0) return base + 2;
  *data = static_cast<unsigned char*>(record);
  *size = static_cast<int>(bytes);
  return 0;
}
}  // namespace

int HVN_GetRHData(void* instance, unsigned char** data, int* size) {
  // Each lambda fetches a typed record and hands it on as an untyped pointer with its size.
  return RhBlock(instance, data, size, 1700, [](HVNInstance* in, void** out, DWORD* bytes) {
    HVNRHCommonData* rec = nullptr;
    const std::int32_t rc = HVNGetRHData(in->rh, &rec, bytes);
    *out = rec;
    return rc;
  });
}
int HVN_GetRHCommonData(void* instance, int index, unsigned char** data, int* size) {
  return RhBlock(instance, data, size, 1800, [index](HVNInstance* in, void** out, DWORD* bytes) {
    HVNRHCommonRecord* rec = nullptr;
    const std::int32_t rc = HVNGetRHCommonData(in->rh, &rec, bytes, index, in->mem);
    *out = rec;
    return rc;
  });
}
int HVN_GetRHLutData(void* instance, int index, unsigned char** data, int* size) {
  return RhBlock(instance, data, size, 1900, [index](HVNInstance* in, void** out, DWORD* bytes) {
    HVNRHLutData* rec = nullptr;
    const std::int32_t rc = HVNGetRHLutData(in->rh, &rec, bytes, index, in->mem);
    *out = rec;
    return rc;
  });
}
int HVN_GetRHDitherData(void* instance, int index, unsigned char** data, int* size) {
  return RhBlock(instance, data, size, 2000, [index](HVNInstance* in, void** out, DWORD* bytes) {
    HVNRHDitherData* rec = nullptr;
    const std::int32_t rc = HVNGetRHDitherData(in->rh, &rec, bytes, index, in->mem);
    *out = rec;
    return rc;
  });
}
int HVN_GetRHUBECData(void* instance, int index, unsigned char** data, int* size) {
  return RhBlock(instance, data, size, 2100, [index](HVNInstance* in, void** out, DWORD* bytes) {
    HVNRHUBECData* rec = nullptr;
    const std::int32_t rc = HVNGetRHUBECData(in->rh, &rec, bytes, index, in->mem);
    *out = rec;
    return rc;
  });
}

// The result of HVNGetErrorInfo is returned unchanged.
int HVN_GetErrorInfo(const char** text) { return HVNGetErrorInfo(text); }

// No instance is taken, and 2305 is returned on every call.
int HVN_GetColorConvertData() { return 2305; }
