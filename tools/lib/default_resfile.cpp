// The default resource file: every resource the project's table writers
// define. Each writer adds its resources to the builder here.
#include "tools/lib/engine_resources.h"
#include "tools/lib/link_tables.h"
#include "tools/lib/resfile_builder.h"

namespace qrtools {

ResFileBuilder defaultResourceFile()
{
    ResFileBuilder builder;
    addMinimalPrintMode(builder);
    addEngineResources(builder);
    return builder;
}

}  // namespace qrtools
