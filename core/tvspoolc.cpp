/*
 * Adapts the spooler for plain-function callers and turns its text exceptions into an answer of 0.
 */
#include "core/tvspoolc.h"

#include "core/tvspool.h"

int TVSpoolerSendData(char* data, unsigned int len, int final, void* spooler)
{
    if (spooler == nullptr)
        return 0;
    CTolvaSpooler* sp = static_cast<CTolvaSpooler*>(spooler);
    try {
        sp->SendData(data, len);
        // Only a final of exactly 1 adds the dummy data and flushes. The chunk is already
        // buffered, so the dummy blocks follow it in the stream.
        if (final == 1) {
            sp->SendDummyData(data, len);
            sp->Flush();
        }
    } catch (const char*) {
        return 0;
    }
    return 1;
}

int TVSpoolerSendDataZOTH(void* spooler, char* data, unsigned int len, int final)
{
    return TVSpoolerSendData(data, len, final, spooler);
}
