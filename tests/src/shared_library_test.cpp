/*
 * Loads the built shared library as a host would, binds its exported driver table and checks that
 * the core's binding symbol stays hidden. Without a print-job core, the demo job must stop with
 * CoreUnavailable.
 */
#include "tools/lib/demohost_job.h"
#include "tools/lib/pnm.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The built library, loaded the way a host loads it, runs the demo job.
TEST(SharedLibrary, DemoJobThroughTheExportedInterface)
{
    // RTLD_NOW resolves every symbol at load, so an unresolved reference fails here and dlerror
    // names it.
    void* lib = dlopen(QR_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const qrtools::QrcgApiTable api = qrtools::bindQrcgApi(lib);
    EXPECT_TRUE(api.complete());
    EXPECT_EQ(dlsym(lib, "qrcg_core_bind"), nullptr);  // the core seam stays inside
    const bool coreAvailable = qrtools::libraryHasCore(lib);

    if (coreAvailable) {
        // GTEST_SKIP returns from the test, so the library is closed first.
        dlclose(lib);
        GTEST_SKIP() << "the library carries its print-job core and engines; the demo target prints with them";
    }
    qrtools::DemoJob job;
    job.resourceFile = "/nonexistent.res";
    // The process id keeps concurrent runs from sharing one output file.
    job.outputFile = std::string(QR_TEST_BINARY_DIR) + "/shared_library_test_" + std::to_string(getpid()) + ".prn";
    job.fixedClock = true;
    job.coreAvailable = false;
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(qrtools::runDemoJob(api, job, qrtools::makeSampleImage(8, 8), log),
              qrtools::DemoResult::CoreUnavailable);
    std::fclose(log);
    std::remove(job.outputFile.c_str());
    dlclose(lib);
}

}  // namespace
