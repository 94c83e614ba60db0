// The default resource file: the model's resource file, every print mode the
// option handler can ask for (see model_resfile.h).
#include "tools/lib/model_resfile.h"
#include "tools/lib/resfile_builder.h"

namespace qrtools {

ResFileBuilder defaultResourceFile()
{
    return modelResourceFile().builder;
}

}  // namespace qrtools
