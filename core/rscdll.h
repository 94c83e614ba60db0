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
    CZOTH* GetZOTH() const { return pZOTH; }

protected:
    CZOTH* pZOTH = nullptr;
};
