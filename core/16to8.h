// Reduction of 16-bit samples to 8 bits with a small dither term.
#pragma once

// Converts rows x pixels pixels of `channels` 16-bit samples each (rows follow
// each other without gaps). Sample v becomes (v - (v >> 8) + r) >> 8, r being
// the top byte of the generator state; after each pixel the state becomes
// state x 48828125 + 1 (mod 2^32). The state is read from *seed and stored
// back (0 and not stored when seed is null). `dst` may equal `src`.
void Nch16to8(unsigned short* src, unsigned char* dst, int pixels, int rows, int channels, unsigned int* seed);
