// Access to the resources of the job's resource file.
#pragma once

#include "core/dll.h"
#include "core/resmgr.h"

class CZOTH;

// The resource service of the print-job core. The file names it is built
// with are kept only; the resources come from the file that the resource
// reader has indexed.
class CRscDLL : public CDLL {
public:
    CRscDLL(char** names, int count);
    ~CRscDLL() override = default;

    // A private copy of the resource, returned with qrn_FreeResource; null
    // when it is missing.
    void* GetResource(int name, int type);
    // The same copy together with its size, released on destruction. Table
    // readers use this form so that every offset they take from the data is
    // checked against the size.
    QrnResourceBlock GetResourceBlock(int name, int type);

    // The microweave wrapper that expands the type-4000 resources registers
    // itself here when it is built.
    void SetZOTH(CZOTH* zoth) { pZOTH = zoth; }
    // The resource as the microweave engine takes it: read, handed to the
    // registered wrapper (which expands it when `expand` is set) and the raw
    // copy freed. Null when the resource is missing or no wrapper is
    // registered. The block goes back through FreeZothResource.
    void* GetZothResource(int name, int type, unsigned int* size, int expand);
    void FreeZothResource(void* block);
    CZOTH* GetZOTH() const { return pZOTH; }

protected:
    CZOTH* pZOTH = nullptr;
};
