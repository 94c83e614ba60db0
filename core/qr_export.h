// Visibility of the library's external interfaces. Everything is built with
// hidden visibility; only declarations marked QR_EXPORT leave the shared
// library.
#pragma once

#define QR_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define QR_EXTERN_C extern "C"
#else
#define QR_EXTERN_C
#endif

#define QR_API QR_EXTERN_C QR_EXPORT
