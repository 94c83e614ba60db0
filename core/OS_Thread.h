// Thin wrappers over POSIX threads, mutexes and condition variables used by
// the per-channel halftone workers of the band pipeline.
#pragma once

#include <pthread.h>

#include "core/win_def.h"

// Largest number of thread records the wait and release helpers accept.
constexpr int HT_MAX_THREADS = 16;

// Result codes of the thread helpers.
constexpr int HT_OK = 0;
constexpr int HT_ERROR = -10;

// An event: a state flag (1 = set, 0 = clear) with the mutex and condition
// variable that guard it.
struct CEVENT {
    INT state;
    pthread_mutex_t mutex;
    pthread_cond_t cond;
};

// Start function of a worker thread: takes its argument, returns nothing.
using LPHT_THREAD_FUNC = void (*)(void*);

// One worker thread.
struct CTHREAD_STRUCT_tag {
    pthread_t hThread;          // thread id, valid while bJoinable is set
    LPHT_THREAD_FUNC lpStartFunc;
    void* lpArg;
    CEVENT event;
    DWORD dwStatus;
    // Set when the thread was created and not yet joined, so that a record
    // whose start failed (or that was already joined) is never joined.
    bool bJoinable;
};

// Starts a thread that runs record->lpStartFunc(record->lpArg). 0, or -10 for
// a null record, a record without start function or a failed creation.
int ht_begin_thread(CTHREAD_STRUCT_tag* record);
// Same, after storing the start function and argument in the record.
int ht_begin_thread(CTHREAD_STRUCT_tag* record, LPHT_THREAD_FUNC func, void* arg);

// Joins the threads of the first `count` records in order. -10 for a null
// array or a count outside 1 to HT_MAX_THREADS, else 0.
int ht_wait_multi_thread(CTHREAD_STRUCT_tag* records, int count);
// Checks the same conditions as ht_wait_multi_thread; releases nothing.
int ht_close_handle(CTHREAD_STRUCT_tag* records, int count);

int ht_init_event(CEVENT* event);
int ht_set_event(CEVENT* event);
int ht_reset_event(CEVENT* event);
// Waits until the event is set; the state is left set. A null event returns
// at once with -10.
int ht_wait_single_thread(CEVENT* event);

// 1 on success, 0 for null or when the mutex cannot be initialised.
int ht_cs_init(pthread_mutex_t* mutex);
// The POSIX result of destroying the mutex (EINVAL for null).
int ht_cs_delete(pthread_mutex_t* mutex);
// Locks the mutex (null ignored); 1.
int ht_cs_enter(pthread_mutex_t* mutex);
// Unlocks the mutex (null ignored); 1.
int ht_cs_leave(pthread_mutex_t* mutex);

// Sleeps `ms` milliseconds.
void ht_sleep(unsigned int ms);
