// Platform callbacks the core hands to the colour and halftone engine.
#pragma once

#include <cstddef>

// Null when n or size is 0 (or when n x size does not fit), else a zeroed
// block of n x size bytes or null.
void* HvnFn_calloc(unsigned int n, unsigned int size);
void HvnFn_free(void* block);
// The engine's resource `id` is the resource file's type-2000 resource
// id + 100 (taken as 16 bits). The user data and the resource kind are not
// needed to find it.
void* HvnFn_GetResource(void* user, unsigned int* size, int id, int kind);
void HvnFn_FreeResource(void* user, void* block);
void* HvnFn_memcpy(void* dst, const void* src, std::size_t n);
void* HvnFn_memset(void* dst, int value, std::size_t n);
int HvnFn_memcmp(const void* a, const void* b, std::size_t n);
char* HvnFn_strcpy(char* dst, const char* src);
int HvnFn_strcmp(const char* a, const char* b);
int HvnFn_strncmp(const char* a, const char* b, std::size_t n);
std::size_t HvnFn_strlen(const char* s);
// Decimal value of the text (0 for a null text; held to the int range).
int HvnFn_atoi(const char* s);
