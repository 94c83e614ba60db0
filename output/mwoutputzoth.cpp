/*
 * Owns one CZOTH built from the init struct, forwards each halftoned band to its RasterOut,
 * ignores empty bands and deletes the CZOTH on destruction.
 */
#include "output/mwoutputzoth.h"

CMWOutput::CMWOutput(tagZOTHINITSTRUCT* init) : pZOTH(new CZOTH(init)) {}

CMWOutput::~CMWOutput() { delete pZOTH; }

int CMWOutput::RasterOut(unsigned int lines, unsigned int first, unsigned char** planes,
                         unsigned int stride)
{
    return pZOTH->RasterOut(lines, first, planes, stride);
}

int CMWOutput::EmptyRasterOut(unsigned int /*lines*/, unsigned int /*first*/) { return 0; }
