// Print mode of a job.
#include "core/prtmode.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// CMediaOpt
// ---------------------------------------------------------------------------

CMediaOpt::CMediaOpt() : MediaOpt{}, bInit(0), wDutyDefault{}, sFeedCorrection(0)
{
    Set_duty_default(DUTY_FULL);
}

void CMediaOpt::Init(const tagMEDIAOPT_8* media)
{
    if (media != nullptr) {
        MediaOpt = *media;
        bInit = 1;
    } else {
        MediaOpt = tagMEDIAOPT_8{};
        bInit = 0;
    }
}

void CMediaOpt::Set_duty_default(short value)
{
    for (short& d : wDutyDefault) {
        d = value;
    }
}

void CMediaOpt::Set_duty_default_multi(const short* values, int n)
{
    if (values == nullptr || n <= 0) {
        return;
    }
    if (n > DUTY_PLANES) {
        n = DUTY_PLANES;
    }
    for (int i = 0; i < n; ++i) {
        wDutyDefault[i] = values[i] < 0 ? DUTY_FULL : values[i];
    }
}

bool CMediaOpt::Has(WORD min_version, DWORD bit) const
{
    return bInit == 1 && MediaOpt.version != 0 && MediaOpt.version >= min_version &&
           (MediaOpt.field & bit) != 0;
}

namespace {

template <class T, class V>
int Answer(bool taken, T* out, V value, T fallback)
{
    if (out == nullptr) {
        return 0;
    }
    *out = taken ? static_cast<T>(value) : fallback;
    return taken ? 1 : 0;
}

}  // namespace

int CMediaOpt::Get_version(WORD* out) const
{
    return Answer<WORD>(bInit == 1, out, MediaOpt.version, 0);
}

int CMediaOpt::Get_feeding_offset(WORD* out) const
{
    return Answer<WORD>(Has(1, MEDIAOPT_FEED_OFFSET), out,
                        MediaOpt.feeding_offset + sFeedCorrection, 0);
}

int CMediaOpt::Get_path_delay_time(SHORT* out) const
{
    return Answer<SHORT>(Has(1, MEDIAOPT_PATH_DELAY), out, MediaOpt.path_delay_time, 0);
}

int CMediaOpt::Get_paper_thickness(WORD* out) const
{
    // The 0.01 mm form exists from version 8; the older 0.1 mm form is
    // scaled to it.
    if (Has(8, MEDIAOPT_THICK_001)) {
        return Answer<WORD>(true, out, MediaOpt.paper_thickness, 0);
    }
    return Answer<WORD>(Has(1, MEDIAOPT_THICK_01), out, MediaOpt.paper_thickness * 10, 0);
}

int CMediaOpt::Get_vacuum_intensity(WORD* out) const
{
    return Answer<WORD>(Has(1, MEDIAOPT_VACUUM), out, MediaOpt.vacuum_intensity, 0);
}

int CMediaOpt::Get_cutting_adjustment(INT* out) const
{
    return Answer<INT>(Has(1, MEDIAOPT_CUT_ADJUST), out, MediaOpt.cutting_adjustment, 0);
}

int CMediaOpt::Get_page_delay_time(SHORT* out) const
{
    return Answer<SHORT>(Has(1, MEDIAOPT_PAGE_DELAY), out, MediaOpt.page_delay_time, 0);
}

int CMediaOpt::Get_platen_gap_mode(WORD* out) const
{
    return Answer<WORD>(Has(2, MEDIAOPT_PLATEN_GAP), out, MediaOpt.platen_gap_mode, 0);
}

int CMediaOpt::Get_feed_roller_type(WORD* out) const
{
    return Answer<WORD>(Has(2, MEDIAOPT_FEED_ROLLER), out, MediaOpt.feed_roller_type, 0);
}

int CMediaOpt::Get_auto_dp_delay_time(SHORT* out) const
{
    return Answer<SHORT>(Has(2, MEDIAOPT_AUTO_DP_DELAY), out, MediaOpt.auto_dp_delay_time, 0);
}

int CMediaOpt::Get_roll_tension_mode(WORD* out) const
{
    return Answer<WORD>(Has(3, MEDIAOPT_ROLL_TENSION), out, MediaOpt.roll_tension_mode, 0);
}

int CMediaOpt::Get_num_overprint(WORD* out) const
{
    return Answer<WORD>(Has(4, MEDIAOPT_OVERPRINT) && MediaOpt.num_overprint != 0, out,
                        MediaOpt.num_overprint, 0);
}

int CMediaOpt::Get_auto_dp_doc_type(INT* out) const
{
    return Answer<INT>(Has(5, MEDIAOPT_AUTO_DP_DOC), out, MediaOpt.auto_dp_doc_type, 99);
}

int CMediaOpt::Get_page_margin(WORD* out) const
{
    return Answer<WORD>(Has(7, MEDIAOPT_PAGE_MARGIN), out, MediaOpt.page_margin, 0);
}

int CMediaOpt::Get_top_margin(WORD* out) const
{
    return Answer<WORD>(Has(7, MEDIAOPT_TOP_MARGIN), out, MediaOpt.top_margin, 0);
}

int CMediaOpt::Get_eject_roller(WORD* out) const
{
    return Answer<WORD>(Has(7, MEDIAOPT_EJECT_ROLLER), out, MediaOpt.eject_roller, 0);
}

int CMediaOpt::Get_user_media_number(INT* out) const
{
    return Answer<INT>(Has(8, MEDIAOPT_USER_MEDIA_NUMBER), out, MediaOpt.user_media_number, 0);
}

int CMediaOpt::PlaneDuty(int plane, INT duty) const
{
    // Wide product: a record's duty is not bounded.
    const std::int64_t v = static_cast<std::int64_t>(wDutyDefault[plane]) * duty / 1024;
    return static_cast<int>(v);
}

int CMediaOpt::Get_duty(int n, int* out) const
{
    if (out == nullptr) {
        return 0;
    }
    // The per-plane form averages planes 0 to n-1, so it needs a plane count
    // within the sixteen planes the record holds.
    if (n >= 1 && n <= DUTY_PLANES && Has(8, MEDIAOPT_DUTY_MULTI)) {
        std::int64_t sum = 0;
        for (int i = 0; i < n; ++i) {
            sum += PlaneDuty(i, MediaOpt.multi_duty[i]);
        }
        *out = static_cast<int>(sum / n);
        return 1;
    }
    if (Has(1, MEDIAOPT_DUTY)) {
        *out = PlaneDuty(0, MediaOpt.duty);
        return 1;
    }
    *out = DUTY_FULL;
    return 0;
}

int CMediaOpt::Get_duty_multi(int n, int* out) const
{
    if (out == nullptr || n <= 0) {
        return 0;
    }
    if (n > DUTY_PLANES) {
        n = DUTY_PLANES;
    }
    if (Has(8, MEDIAOPT_DUTY_MULTI)) {
        for (int i = 0; i < n; ++i) {
            out[i] = PlaneDuty(i, MediaOpt.multi_duty[i]);
        }
        return 1;
    }
    if (Has(1, MEDIAOPT_DUTY)) {
        for (int i = 0; i < n; ++i) {
            out[i] = PlaneDuty(i, MediaOpt.duty);
        }
        return 1;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = DUTY_FULL;
    }
    return 0;
}
