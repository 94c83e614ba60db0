// Engine-wide store of the first detail error code. Shared by every engine
// instance in the process and written from several worker threads at once:
// a nonzero code is kept only when no code is pending (the first failure of
// a job stays recorded), and 0 clears the store.
#pragma once

#include <cstdint>

void HVNSetErrorInfo(std::int32_t code);
// The recorded code; when `text` is not null it receives the message text,
// which is always the empty text.
std::int32_t HVNGetErrorInfo(const char** text);
