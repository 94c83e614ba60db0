// Print mode of a job.
#pragma once

#include "core/tvosdep.h"
#include "core/win_def.h"

// Media handling values of the job's MEDIAOPT record, answered under the
// record's version and field mask, with the per-plane duty defaults and the
// feed correction that the print mode sets from its resources.
//
// Every accessor writes its value into the caller's variable and answers 1
// when the value came from the record, else writes its fallback and
// answers 0.
class CMediaOpt {
public:
    static constexpr int DUTY_PLANES = 16;
    static constexpr short DUTY_FULL = 1024;  // 100 %

    CMediaOpt();

    // Copies the record (null: an empty record, not initialised).
    void Init(const tagMEDIAOPT_8* media);
    int IsInit() const { return bInit; }

    void Set_duty_default(short value);
    // Defaults 0 to n-1 = values (a negative value gives 1024).
    void Set_duty_default_multi(const short* values, int n);
    void Set_feed_correction(short value) { sFeedCorrection = value; }

    int Get_version(WORD* out) const;
    int Get_feeding_offset(WORD* out) const;
    int Get_path_delay_time(SHORT* out) const;
    int Get_paper_thickness(WORD* out) const;  // 0.01 mm
    int Get_vacuum_intensity(WORD* out) const;
    int Get_cutting_adjustment(INT* out) const;
    int Get_page_delay_time(SHORT* out) const;
    int Get_platen_gap_mode(WORD* out) const;
    int Get_feed_roller_type(WORD* out) const;
    int Get_auto_dp_delay_time(SHORT* out) const;
    int Get_roll_tension_mode(WORD* out) const;
    int Get_num_overprint(WORD* out) const;
    int Get_auto_dp_doc_type(INT* out) const;
    int Get_page_margin(WORD* out) const;
    int Get_top_margin(WORD* out) const;
    int Get_eject_roller(WORD* out) const;
    int Get_user_media_number(INT* out) const;

    // The mean duty over planes 0 to n-1 (1 <= n <= 16).
    int Get_duty(int n, int* out) const;
    // The duty of each of planes 0 to n-1 (1 <= n <= 16) into out[0..n-1].
    int Get_duty_multi(int n, int* out) const;

private:
    // The record's value is taken when it was copied, its version is at
    // least `min_version` and the mask has `bit`.
    bool Has(WORD min_version, DWORD bit) const;
    int PlaneDuty(int plane, INT duty) const;

    tagMEDIAOPT_8 MediaOpt;
    int bInit;
    short wDutyDefault[DUTY_PLANES];
    short sFeedCorrection;
};
