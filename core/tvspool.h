// The output spooler: every byte of the printer stream that the core produces
// goes through one CTolvaSpooler per job. It gathers the bytes in a
// 32767-byte buffer and hands full buffers to the spool callback. In packet
// mode the stream is framed in length-prefixed packets and marker records
// tell the receiving side where sequences begin and end.
//
// Send failures (a callback answer of 0) are thrown as the constant text
// "Spooler Exception".
#pragma once

#include "core/tvosdep.h"  // LPSPOOLFUNC
#include "core/win_def.h"

class CTolvaSpooler {
public:
    // Size of the buffer, and of the dummy-data command that follows the
    // first ESC ( d command of a job.
    static constexpr int kBufSize = 32767;
    static constexpr unsigned int kDummyBlockSize = 32772;

    // Throws "Memory Allocation Exception" when the buffer cannot be had.
    CTolvaSpooler(int bPacket, LPSPOOLFUNC fn, void* hParam);
    virtual ~CTolvaSpooler();

    CTolvaSpooler(const CTolvaSpooler&) = delete;
    CTolvaSpooler& operator=(const CTolvaSpooler&) = delete;

    // Appends bytes; full buffers go to the callback.
    void SendData(const char* data, unsigned int len);
    // Sends the buffered bytes (in packet mode as a packet whose length word
    // has bit 15 set).
    void Flush();
    // Flushes, then in packet mode sends the marker record 00 00, code.
    void SendEscape(unsigned short code);
    // When b is not 0, sends the word a + b by itself.
    void SendHeader(unsigned short a, unsigned short b);
    // Once per spooler: when data is exactly the command ESC ( d with one
    // parameter byte (1B 28 64 01 00 00), sends the dummy block twice.
    void SendDummyData(const char* data, unsigned int len);

private:
    // Hands bytes to the callback; throws "Spooler Exception" on failure.
    void Spool(const void* data, unsigned int len);
    void PutLengthWord(unsigned short value);

    LPSPOOLFUNC lpfnSpool;
    HANDLE hParam;
    int nCount = 0;      // data bytes buffered
    int bPacket;         // packet mode
    int nHeader;         // bytes reserved for the length word (2 or 0)
    int nCapacity;       // data bytes per buffer
    int nBufSize = kBufSize;
    char* lpBuf = nullptr;
    char* lpHeader = nullptr;
    char* lpData = nullptr;
    int bDummySent = 0;  // the dummy blocks went out
};
