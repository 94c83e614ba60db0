// C-callable send entries of the output spooler, for the microweave engine's
// callback table and other plain-function callers.
#pragma once

// Sends len bytes through the spooler; with final = 1 also sends the dummy
// data (after the first ESC ( d command) and flushes. Answers 1, or 0 when the
// spooler failed to send (or is null).
int TVSpoolerSendData(char* data, unsigned int len, int final, void* spooler);

// The same with the spooler as the first argument (the microweave engine's
// send slot).
int TVSpoolerSendDataZOTH(void* spooler, char* data, unsigned int len, int final);
