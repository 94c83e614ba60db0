/*
 * Tests the qrcg C API against a fake core and a recording host stream: the job framing written to
 * the host, job and page control handed to the core, and raster lines grouped into bands. The
 * fixture binds the fake core, initialises the library with the host callbacks, sets one resource
 * and the three options a job needs; teardown releases the library and unbinds the core. Framing
 * tests compare the exact writes the host records per call, and make the host take few bytes, fail
 * at a chosen call, stall or over-claim. Band tests start a job and a page, send lines tagged by
 * their first byte, and read back the bands the fake core stored. HostStream, FakeCore and
 * HostAllocator keep static state that outlives a test, so cases reset them before measuring.
 */
#include "src/qrcgapi.h"
#include "src/qrcgapi_internal.h"
#include "src/qrcgcore.h"
#include "tests/src/fake_core.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qrtest::Bytes;
using qrtest::cat;
using qrtest::text;
using qrtest::FakeCore;
using qrtest::HostStream;

// Builds a byte vector from int literals, keeping each value's low 8 bits, so a computed byte such
// as n + 6 can sit among literals.
Bytes bytes(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// The job-start writes, one per print-stream call, with the host clock at
// 2026-12-14 18:31:26.
std::vector<Bytes> startJobWrites(const std::string& name)
{
    // The name length goes into one header byte as n + 6: 6 for an empty name, 8 for "AB", 37 for
    // a 31-character name.
    const auto n = static_cast<int>(name.size());
    // Each element is one expected host call, in order; the name is a write of its own, after the
    // header that carries its length.
    std::vector<Bytes> w = {
        cat({bytes({0x00, 0x00, 0x00, 0x1B, 0x01}), text("@EJL 1284.4"), bytes({0x0A}), text("@EJL"),
             bytes({0x20, 0x20, 0x20, 0x20, 0x20, 0x0A})}),
        bytes({0x1B, 0x40}),
        bytes({0x1B, 0x40}),
        cat({bytes({0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}), text("REMOTE1")}),
        bytes({0x54, 0x49, 0x08, 0x00, 0x00, 0x07, 0xEA, 0x0C, 0x0E, 0x12, 0x1F, 0x1A}),
        bytes({0x4A, 0x53, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}),
        bytes({0x4A, 0x48, n + 6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
        text(name),
        bytes({0x48, 0x44, 0x03, 0x00, 0x00, 0x03, 0x04}),
        bytes({0x1B, 0x00, 0x00, 0x00}),
    };
    // Index 7 is the text(name) entry, so an empty name leaves nine expected calls instead of ten.
    if (name.empty())
        w.erase(w.begin() + 7);  // an empty write is no call
    return w;
}

// The job end is compared as one joined stream, not per call; its parts are 8 + 7 + 13 = 28 bytes.
const Bytes kEndJob = cat({bytes({0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}), text("REMOTE1"),
                           bytes({0x4C, 0x44, 0x00, 0x00, 0x4A, 0x45, 0x01, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00})});

// Concatenates calls into the single stream the host sees, for checks where call boundaries vary
// with the host's chunking.
Bytes joined(const std::vector<Bytes>& writes)
{
    Bytes out;
    for (const Bytes& w : writes)
        out.insert(out.end(), w.begin(), w.end());
    return out;
}

class QrcgApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static fakes are reset and the fake core bound before qrcgInitialize, so the library
        // starts against clean, bound fakes.
        HostStream::reset();
        FakeCore::reset();
        FakeCore::bind();
        ASSERT_EQ(qrcgInitialize("RM600", &qrtest::kHostCallbacks), QRN_ERR_NONE);
        ASSERT_EQ(qrcgSetResource(1, "/tmp/none.res"), QRN_ERR_NONE);
        // Each of these eight option names is set to "-" with its result unchecked; eight is also
        // the count qrcgGetOptionList reports in ArgumentsAndAttributes.
        for (const char* o : {"MediaType", "Color", "HighSpeed", "Mode", "PageSize", "AutoCut", "BlackDensity",
                              "ColorDensity"})
            qrcgSetPrintOption(o, "-");
        setGrayA4();
    }
    void TearDown() override
    {
        qrcgRelease();
        qrcg_core_bind(nullptr);
    }
    static void setGrayA4()
    {
        ASSERT_EQ(qrcgSetPrintOption("MediaType", "Plain_Std_Speed"), QRN_ERR_NONE);
        ASSERT_EQ(qrcgSetPrintOption("Color", "Black"), QRN_ERR_NONE);
        ASSERT_EQ(qrcgSetPrintOption("PageSize", "A4_Roll"), QRN_ERR_NONE);
    }
    // Sends one line of size bytes all equal to tag, passing size as both length arguments; 2410
    // is the page width the job reports as attribute 0, and the tag lets band traces identify
    // lines by their first byte.
    static QRN_ERR_CODE line(int tag, int size = 2410)
    {
        const Bytes l(static_cast<std::size_t>(size), static_cast<std::uint8_t>(tag));
        return qrcgRasterOut(l.data(), size, size);
    }
};

// ---------------------------------------------------------------------------
// Job framing
// ---------------------------------------------------------------------------

TEST_F(QrcgApiTest, JobFramingByteForByte)
{
    // Names of 0, 2 and 31 characters; 31 is the longest accepted, since a 32-character name is
    // refused in the next test.
    for (const std::string& name : {std::string(), std::string("AB"), std::string(31, 'n')}) {
        SCOPED_TRACE(name.size());
        HostStream::reset();
        FakeCore::reset();
        ASSERT_EQ(qrcgStartJob(HostStream::Write, name.c_str()), QRN_ERR_NONE);
        const std::vector<Bytes> expected = startJobWrites(name);
        EXPECT_EQ(HostStream::calls(), expected);
        // 85 is the sum of the fixed writes, 27 + 2 + 2 + 13 + 12 + 8 + 10 + 7 + 4; the name adds
        // its own length.
        EXPECT_EQ(HostStream::stream().size(), 85 + name.size());
        EXPECT_STREQ(qrcg_state()->job_name, name.c_str());

        HostStream::reset();
        ASSERT_EQ(qrcgEndJob(), QRN_ERR_NONE);
        EXPECT_EQ(HostStream::stream(), kEndJob);
        EXPECT_EQ(kEndJob.size(), 28u);
        // FakeCore is reset each round, so only this job's two core calls appear.
        EXPECT_EQ(FakeCore::get().calls, (std::vector<std::string>{"InitJob", "DestroyJob"}));
    }
}

TEST_F(QrcgApiTest, OverlongJobNameIsRefusedWithoutReadingPastIt)
{
    std::array<char, 32> name;
    name.fill('x');  // no terminator among the first 32 bytes
    // Both a 32-byte buffer with no terminator and a terminated 32-character string are refused;
    // the unterminated case passes only if the name is checked within its first 32 bytes.
    EXPECT_EQ(qrcgStartJob(HostStream::Write, name.data()), QRN_ERR_INV_ARGUMENT);
    const std::string name32(32, 'y');
    EXPECT_EQ(qrcgStartJob(HostStream::Write, name32.c_str()), QRN_ERR_INV_ARGUMENT);
    // Refusal happens before any framing write or core call.
    EXPECT_TRUE(HostStream::calls().empty());
    EXPECT_TRUE(FakeCore::get().calls.empty());
    EXPECT_EQ(qrcgStartJob(nullptr, "a"), QRN_ERR_INV_ARGUMENT);
    EXPECT_EQ(qrcgStartJob(HostStream::Write, nullptr), QRN_ERR_INV_ARGUMENT);
}

TEST_F(QrcgApiTest, HostTakingKBytesPerCallGetsEveryCommandWhole)
{
    // perCall caps the bytes a host call accepts: 1 splits every command into single bytes, 3
    // splits them unevenly, 10 leaves the shorter commands whole.
    for (int k : {1, 3, 10}) {
        SCOPED_TRACE(k);
        HostStream::reset();
        FakeCore::reset();
        HostStream::get().perCall = k;
        ASSERT_EQ(qrcgStartJob(HostStream::Write, "job"), QRN_ERR_NONE);
        ASSERT_EQ(qrcgEndJob(), QRN_ERR_NONE);
        EXPECT_EQ(HostStream::stream(), cat({joined(startJobWrites("job")), kEndJob}));
        for (const Bytes& c : HostStream::calls())
            EXPECT_LE(c.size(), static_cast<std::size_t>(k));
    }
}

// failAt j makes host call j (counted from 0) fail, so the stream holds exactly the first j writes
// and attempts is j + 1: the failed call is counted and not retried.
TEST_F(QrcgApiTest, HostFailingAtTheJthCallStopsTheFraming)
{
    const std::vector<Bytes> writes = startJobWrites("AB");
    for (std::size_t j = 0; j < writes.size(); ++j) {
        SCOPED_TRACE(j);
        // The framing error lasts for the rest of an initialisation, as the checks after the loop
        // show, so each round releases and initialises again.
        ASSERT_EQ(qrcgRelease(), QRN_ERR_NONE);  // a new initialisation clears the error
        ASSERT_EQ(qrcgInitialize("RM600", &qrtest::kHostCallbacks), QRN_ERR_NONE);
        HostStream::reset();
        FakeCore::reset();
        HostStream::get().failAt = static_cast<int>(j);
        EXPECT_EQ(qrcgStartJob(HostStream::Write, "AB"), QRN_ERR_OPR_FAIL);
        EXPECT_EQ(HostStream::stream(), joined(std::vector<Bytes>(writes.begin(), writes.begin() + j)));
        EXPECT_EQ(HostStream::get().attempts, static_cast<int>(j) + 1);
        EXPECT_TRUE(FakeCore::get().calls.empty());  // no core job
        EXPECT_EQ(qrcg_stream_error(), 1);
    }
    // Later framing of this initialisation writes nothing; the core's own
    // output still reaches the host.
    HostStream::reset();
    // With the error still set from the last round, job start fails without making any host call.
    EXPECT_EQ(qrcgStartJob(HostStream::Write, "AB"), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(HostStream::get().attempts, 0);
    std::uint8_t data[] = {1, 2, 3};
    // print_spool returns nonzero on success and zero on failure; its first argument is null here.
    EXPECT_NE(print_spool(nullptr, data, 3), 0);
    EXPECT_EQ(HostStream::stream(), bytes({1, 2, 3}));
}

TEST_F(QrcgApiTest, FramingErrorAtTheEndOfAJob)
{
    ASSERT_EQ(qrcgStartJob(HostStream::Write, "AB"), QRN_ERR_NONE);
    // Makes the third host call of the job-end framing fail.
    HostStream::get().failAt = HostStream::get().attempts + 2;
    EXPECT_EQ(qrcgEndJob(), QRN_ERR_OPR_FAIL);
    // The core job is gone even though the end framing failed.
    EXPECT_EQ(qrcg_state()->core_handle, nullptr);
}

TEST_F(QrcgApiTest, PrintSpoolPassesTheWholeBuffer)
{
    ASSERT_EQ(qrcgStartJob(HostStream::Write, ""), QRN_ERR_NONE);
    // Values i * 7 keep their low byte; 1000 bytes at 33 per call is 30 full calls and a last call
    // of 10.
    Bytes data(1000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    HostStream::reset();
    HostStream::get().perCall = 33;
    EXPECT_NE(print_spool(nullptr, data.data(), 1000), 0);
    EXPECT_EQ(HostStream::stream(), data);

    HostStream::reset();
    // The third call fails after 200 bytes have gone, and print_spool reports failure with 0.
    HostStream::get().failAt = 2;
    HostStream::get().perCall = 100;
    EXPECT_EQ(print_spool(nullptr, data.data(), 1000), 0);

    HostStream::reset();
    HostStream::get().perCall = 0;  // takes nothing, ever
    EXPECT_EQ(print_spool(nullptr, data.data(), 1000), 0);
    // The spool path gives up after kQrcgMaxIdleWrites empty answers in a row.
    EXPECT_EQ(HostStream::get().attempts, kQrcgMaxIdleWrites);
    EXPECT_EQ(qrcg_stream_error(), 0);  // the spool path leaves the framing alone
}

TEST_F(QrcgApiTest, StalledHostFailsTheFraming)
{
    // A host that accepts nothing stalls the first framing write, so job start fails and the
    // framing error is set.
    HostStream::get().perCall = 0;
    EXPECT_EQ(qrcgStartJob(HostStream::Write, "AB"), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(qrcg_stream_error(), 1);
}

TEST_F(QrcgApiTest, HostIdleJustBelowTheLimitBeforeEveryWriteStillGetsTheFraming)
{
    // The idle count runs per stretch of empty answers: a host that answers 0
    // one time fewer than the limit before every write is slow, not stalled.
    HostStream& host = HostStream::get();
    host.zerosBeforeEach = kQrcgMaxIdleWrites - 1;
    host.zerosLeft = kQrcgMaxIdleWrites - 1;
    ASSERT_EQ(qrcgStartJob(HostStream::Write, "AB"), QRN_ERR_NONE);
    // The stream matches exactly: the empty answers neither added nor lost bytes.
    EXPECT_EQ(HostStream::stream(), joined(startJobWrites("AB")));
    EXPECT_EQ(qrcg_stream_error(), 0);
}

TEST_F(QrcgApiTest, HostIdleForTheWholeLimitFailsAtThatAttempt)
{
    HostStream& host = HostStream::get();
    // Exactly the limit of empty answers in a row, one more than the previous test allows, fails
    // the first framing write.
    host.zerosLeft = kQrcgMaxIdleWrites;
    EXPECT_EQ(qrcgStartJob(HostStream::Write, "AB"), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(host.attempts, kQrcgMaxIdleWrites);  // no attempt after the limit
    EXPECT_TRUE(HostStream::calls().empty());
    EXPECT_EQ(qrcg_stream_error(), 1);
}

TEST_F(QrcgApiTest, HostClaimingMoreThanItWasOfferedIsNotAskedAgain)
{
    // A count above the offer ends that write (nothing is re-sent and no byte
    // past the command is offered); it does not poison later writes, so the
    // framing still goes out one call per command.
    HostStream& host = HostStream::get();
    // claimExtra makes the host report one byte more than it was offered on every call.
    host.claimExtra = 1;
    ASSERT_EQ(qrcgStartJob(HostStream::Write, "AB"), QRN_ERR_NONE);
    const std::vector<Bytes> expected = startJobWrites("AB");
    EXPECT_EQ(host.attempts, static_cast<int>(expected.size()));
    EXPECT_EQ(HostStream::calls(), expected);
    EXPECT_EQ(qrcg_stream_error(), 0);
}

// ---------------------------------------------------------------------------
// Job and page control
// ---------------------------------------------------------------------------

TEST_F(QrcgApiTest, JobHandsTheCoreItsRecords)
{
    ASSERT_EQ(qrcgStartJob(HostStream::Write, "name"), QRN_ERR_NONE);
    const FakeCore& core = FakeCore::get();
    EXPECT_EQ(core.resfile, "/tmp/none.res");
    EXPECT_EQ(core.numRsc, 1);
    // The core writes its output to the host through print_spool.
    EXPECT_EQ(core.spool, print_spool);
    EXPECT_TRUE(core.noFiles);
    EXPECT_EQ(core.jobVersion, 9);
    EXPECT_NE(core.exOption & (1u << 23), 0u);  // NJ
    // 3438 is also what attribute 1 reports after job start in ArgumentsAndAttributes.
    EXPECT_EQ(core.srcPrintAreaY, 3438);
    EXPECT_NE(qrcg_state()->core_handle, nullptr);
    EXPECT_EQ(qrcg_state()->extra.pagenum, 1);
}

TEST_F(QrcgApiTest, SecondStartWhileOpenIsRefused)
{
    ASSERT_EQ(qrcgStartJob(HostStream::Write, "a"), QRN_ERR_NONE);
    HTOLVA3 handle = qrcg_state()->core_handle;
    // A second start is refused without a second InitJob, and the open handle is kept.
    EXPECT_EQ(qrcgStartJob(HostStream::Write, "b"), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(qrcg_state()->core_handle, handle);
    ASSERT_EQ(qrcgStartPage(), QRN_ERR_NONE);
    QrcgRaster* raster = qrcg_state()->raster_h;
    // The same holds for pages: a second page start keeps the raster state and calls InitPage only
    // once.
    EXPECT_EQ(qrcgStartPage(), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(qrcg_state()->raster_h, raster);
    EXPECT_EQ(FakeCore::get().calls, (std::vector<std::string>{"InitJob", "InitPage"}));
    ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
    ASSERT_EQ(qrcgEndJob(), QRN_ERR_NONE);
    EXPECT_EQ(qrcg_state()->core_handle, nullptr);
    EXPECT_EQ(qrcgEndJob(), QRN_ERR_OPR_FAIL);  // the core refuses the null handle
}

TEST_F(QrcgApiTest, CoreFailuresBecomeOperationFailures)
{
    // A negative core result at job start becomes an operation failure and leaves no handle.
    FakeCore::get().initJobResult = -3;
    EXPECT_EQ(qrcgStartJob(HostStream::Write, "a"), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(qrcg_state()->core_handle, nullptr);
    FakeCore::reset();
    ASSERT_EQ(qrcgStartJob(HostStream::Write, "a"), QRN_ERR_NONE);
    FakeCore::get().initPageResult = -2001;
    // A failed page start can still be ended with success.
    EXPECT_EQ(qrcgStartPage(), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
    FakeCore::get().initPageResult = 0;
    ASSERT_EQ(qrcgStartPage(), QRN_ERR_NONE);
    // Lines go to the core in bands of two, sent only when the next line arrives, so the failing
    // band call comes with the third line, not the first two.
    FakeCore::get().bandOutResult = -3001;
    EXPECT_EQ(line(1), QRN_ERR_NONE);
    EXPECT_EQ(line(2), QRN_ERR_NONE);
    EXPECT_EQ(line(3), QRN_ERR_OPR_FAIL);
    FakeCore::get().terminateResult = -5;
    // A failed page end still clears the raster state.
    EXPECT_EQ(qrcgEndPage(0), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(qrcg_state()->raster_h, nullptr);
    FakeCore::get().destroyResult = -2;
    HostStream::reset();
    EXPECT_EQ(qrcgEndJob(), QRN_ERR_OPR_FAIL);
    EXPECT_TRUE(HostStream::calls().empty());  // no job-end commands
}

// The host refuses the page's allocations one after the other: each is an
// allocation failure of the page start, never a bare operation failure.
TEST_F(QrcgApiTest, RefusedAllocationAtPageStart)
{
    ASSERT_EQ(qrcgStartJob(HostStream::Write, "a"), QRN_ERR_NONE);
    int refused = 0;
    // Each round refuses one allocation further on, counting from the current total, until page
    // start needs no refused allocation and succeeds.
    for (int extra = 0;; ++extra) {
        qrtest::HostAllocator::refuseFrom = qrtest::HostAllocator::count + extra;
        const QRN_ERR_CODE r = qrcgStartPage();
        // The limit is cleared at once so the page end and later rounds allocate normally.
        qrtest::HostAllocator::refuseFrom = -1;
        if (r == QRN_ERR_NONE) {
            EXPECT_EQ(qrcgEndPage(1), QRN_ERR_NONE);
            break;
        }
        EXPECT_EQ(r, QRN_ERR_MEMORY_ALLOCATION) << "allocation " << extra;
        // A page start that failed for memory can still be ended, which leaves the next round a
        // fresh start.
        EXPECT_EQ(qrcgEndPage(1), QRN_ERR_NONE);
        ++refused;
    }
    EXPECT_GE(refused, 3);  // pipeline, its stage list, the line driver and its buffers
}

// A release while a page and its job are open ends the page as aborted and
// the job with its end commands.
TEST_F(QrcgApiTest, ReleaseEndsWhatTheHostLeftOpen)
{
    ASSERT_EQ(qrcgStartJob(HostStream::Write, "a"), QRN_ERR_NONE);
    ASSERT_EQ(qrcgStartPage(), QRN_ERR_NONE);
    EXPECT_EQ(line(1), QRN_ERR_NONE);
    HostStream::reset();
    ASSERT_EQ(qrcgRelease(), QRN_ERR_NONE);
    EXPECT_EQ(FakeCore::get().calls,
              (std::vector<std::string>{"InitJob", "InitPage", "TerminatePageEx", "DestroyJob"}));
    // The open page ends with abort flag 1.
    EXPECT_EQ(FakeCore::get().aborts, std::vector<int>{1});
    EXPECT_EQ(HostStream::stream(), kEndJob);
    // Initialises again so the fixture's teardown has a library to release.
    ASSERT_EQ(qrcgInitialize("RM600", &qrtest::kHostCallbacks), QRN_ERR_NONE);
}

TEST_F(QrcgApiTest, OptionsMissingAtJobStart)
{
    // The result is not checked; the job start that follows is refused as an invalid argument
    // before any framing.
    qrcgSetPrintOption("PageSize", "none");
    EXPECT_EQ(qrcgStartJob(HostStream::Write, "a"), QRN_ERR_INV_ARGUMENT);
    EXPECT_TRUE(HostStream::calls().empty());
}

TEST_F(QrcgApiTest, BuiltInCoreRefusesTheJob)
{
    // Unbinding leaves the built-in core, which refuses the job.
    qrcg_core_bind(nullptr);
    EXPECT_EQ(qrcgStartJob(HostStream::Write, "a"), QRN_ERR_OPR_FAIL);
    // 86 is the 85 fixed framing bytes plus the one-character name.
    EXPECT_EQ(HostStream::stream().size(), 86u);  // the framing went out first
    EXPECT_EQ(qrcg_state()->core_handle, nullptr);
}

TEST_F(QrcgApiTest, ArgumentsAndAttributes)
{
    // Only resource count 1 is accepted; a refused call keeps the earlier path.
    EXPECT_EQ(qrcgSetResource(2, "/other"), QRN_ERR_INV_ARGUMENT);
    EXPECT_STREQ(qrcg_state()->core_resfile, "/tmp/none.res");
    EXPECT_EQ(qrcgSetResource(1, nullptr), QRN_ERR_INV_ARGUMENT);
    QRN_INT32 v = 0;
    // Attribute ids 0 to 3 are valid and 4 is refused; before a job their values are not checked.
    EXPECT_EQ(qrcgGetPageAttribute(4, &v), QRN_ERR_INV_ARGUMENT);
    EXPECT_EQ(qrcgGetPageAttribute(0, nullptr), QRN_ERR_INV_ARGUMENT);
    for (int id = 0; id < 4; ++id)
        EXPECT_EQ(qrcgGetPageAttribute(id, &v), QRN_ERR_NONE);
    ASSERT_EQ(qrcgStartJob(HostStream::Write, "a"), QRN_ERR_NONE);
    EXPECT_EQ(qrcgGetPageAttribute(0, &v), QRN_ERR_NONE);
    EXPECT_EQ(v, 2410);
    EXPECT_EQ(qrcgGetPageAttribute(1, &v), QRN_ERR_NONE);
    EXPECT_EQ(v, 3438);

    QRN_INT32 major = -1, minor = -1;
    // Either version output may be null; the version is 1.0.
    qrcgGetVersion(nullptr, &minor);
    EXPECT_EQ(minor, 0);
    qrcgGetVersion(&major, nullptr);
    EXPECT_EQ(major, 1);

    QRN_INT32 n = 0;
    // A null list pointer returns only the count.
    EXPECT_EQ(qrcgGetOptionList(&n, nullptr), QRN_ERR_NONE);
    EXPECT_EQ(n, 8);
    // The lowercase name is accepted, so option names match regardless of case; an unknown option
    // is refused.
    EXPECT_EQ(qrcgGetChoiceList("mediatype", &n, nullptr), QRN_ERR_NONE);
    EXPECT_EQ(n, 56);
    EXPECT_EQ(qrcgGetChoiceList("Paper", &n, nullptr), QRN_ERR_INV_ARGUMENT);
    EXPECT_EQ(qrcgSetPrintOption("Color", nullptr), QRN_ERR_INV_ARGUMENT);
}

TEST(QrcgApiLifecycle, InitialisationChecksCallbacksAndState)
{
    // A callback table missing resSeek is refused and no state is created.
    QRN_RES_FUNC missing = qrtest::kHostCallbacks;
    missing.resSeek = nullptr;
    EXPECT_EQ(qrcgInitialize("x", &missing), QRN_ERR_INV_FUNCPTR);
    EXPECT_EQ(qrcg_state(), nullptr);
    // Without initialisation every call fails except release, which succeeds.
    EXPECT_EQ(qrcgStartPage(), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(qrcgRasterOut(nullptr, 0, 0), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(qrcgEndJob(), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(qrcgRelease(), QRN_ERR_NONE);
    ASSERT_EQ(qrcgInitialize("x", &qrtest::kHostCallbacks), QRN_ERR_NONE);
    _QRCGLIB_INFO_STRUCT* state = qrcg_state();
    // A second initialisation is refused and keeps the existing state.
    EXPECT_EQ(qrcgInitialize("x", &qrtest::kHostCallbacks), QRN_ERR_OPR_FAIL);
    EXPECT_EQ(qrcg_state(), state);
    EXPECT_EQ(qrcgRelease(), QRN_ERR_NONE);
    EXPECT_EQ(qrcg_state(), nullptr);
}

// ---------------------------------------------------------------------------
// Band hand-off
// ---------------------------------------------------------------------------

struct BandTrace {
    // Rows of the band, top inclusive and bottom exclusive: one line is 0 to 1.
    int top, bottom;
    std::vector<int> tags;  // first byte of each line of the band
};

class BandHandOff : public QrcgApiTest {
protected:
    void SetUp() override
    {
        QrcgApiTest::SetUp();
        ASSERT_EQ(qrcgStartJob(HostStream::Write, "bands"), QRN_ERR_NONE);
        ASSERT_EQ(qrcgStartPage(), QRN_ERR_NONE);
    }
    // Also checks what holds for every band: full page width, a clip two rows tall even when the
    // band holds one line, and lines stored 2412 bytes wide, two more than the 2410 pixels.
    static std::vector<BandTrace> trace()
    {
        std::vector<BandTrace> out;
        for (const auto& b : FakeCore::get().bands) {
            EXPECT_EQ(b.clip.left, 0);
            EXPECT_EQ(b.clip.top, 0);
            EXPECT_EQ(b.clip.right, 2410);
            EXPECT_EQ(b.clip.bottom, 2);
            EXPECT_EQ(b.band.left, 0);
            EXPECT_EQ(b.band.right, 2410);
            EXPECT_EQ(b.widthBytes, 2412u);
            BandTrace t{b.band.top, b.band.bottom, {}};
            for (const Bytes& l : b.lines)
                t.tags.push_back(l[0]);
            out.push_back(t);
        }
        return out;
    }
    static std::vector<std::string> callsAfterInitPage()
    {
        const auto& c = FakeCore::get().calls;
        // Skips InitJob and InitPage made by SetUp.
        return std::vector<std::string>(c.begin() + 2, c.end());
    }
};

// Lets EXPECT_EQ compare BandTrace vectors; PrintTo prints only the rows, so failure output omits
// the tags.
bool operator==(const BandTrace& a, const BandTrace& b)
{
    return a.top == b.top && a.bottom == b.bottom && a.tags == b.tags;
}

void PrintTo(const BandTrace& t, std::ostream* os)
{
    *os << "{" << t.top << "-" << t.bottom << "}";
}

TEST_F(BandHandOff, PagesOfOneTwoFourAndFiveLines)
{
    struct Case {
        int lines;
        int duringPage;  // bands sent before the page ends
        std::vector<BandTrace> bands;
    };
    const Case cases[] = {
        {1, 0, {{0, 1, {10}}}},
        {2, 0, {{0, 2, {10, 11}}}},
        {4, 1, {{0, 2, {10, 11}}, {2, 4, {12, 13}}}},
        {5, 2, {{0, 2, {10, 11}}, {2, 4, {12, 13}}, {4, 5, {14}}}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // SetUp already started the first page.
        if (!first) {
            ASSERT_EQ(qrcgStartPage(), QRN_ERR_NONE);
        }
        first = false;
        FakeCore::get().bands.clear();
        for (int i = 0; i < c.lines; ++i)
            ASSERT_EQ(line(10 + i), QRN_ERR_NONE);
        EXPECT_EQ(FakeCore::get().bands.size(), static_cast<std::size_t>(c.duringPage));
        ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
        EXPECT_EQ(trace(), c.bands);
        // Abort flag 0 marks a normal page end.
        EXPECT_EQ(FakeCore::get().aborts.back(), 0);
    }
    // Page number starts at 1 and each of the four page ends adds one.
    EXPECT_EQ(qrcg_state()->extra.pagenum, 5);
}

TEST_F(BandHandOff, AbortedPageKeepsItsLastLines)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(line(10 + i), QRN_ERR_NONE);
    // The aborted end sends no band for the held fifth line, only the two bands already out.
    ASSERT_EQ(qrcgEndPage(1), QRN_ERR_NONE);
    EXPECT_EQ(trace(), (std::vector<BandTrace>{{0, 2, {10, 11}}, {2, 4, {12, 13}}}));
    EXPECT_EQ(callsAfterInitPage(), (std::vector<std::string>{"BandOut", "BandOut", "TerminatePageEx"}));
    EXPECT_EQ(FakeCore::get().aborts.back(), 1);
}

TEST_F(BandHandOff, LinesShorterAndLongerThanThePage)
{
    // The 3-byte line is padded with 0xFF to 2412; the 3000-byte line is cut to 2410 and then
    // padded with two 0xFF.
    ASSERT_EQ(line(0x21, 3), QRN_ERR_NONE);
    ASSERT_EQ(line(0x22, 3000), QRN_ERR_NONE);
    ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
    ASSERT_EQ(FakeCore::get().bands.size(), 1u);
    const auto& band = FakeCore::get().bands[0];
    Bytes shortLine(2412, 0xFF);
    std::fill(shortLine.begin(), shortLine.begin() + 3, 0x21);
    Bytes longLine(2412, 0x22);
    longLine[2410] = longLine[2411] = 0xFF;
    EXPECT_EQ(band.lines[0], shortLine);
    EXPECT_EQ(band.lines[1], longLine);
}

TEST_F(BandHandOff, LinesAfterTheLastPrintableOneAreDropped)
{
    qrcg_state()->printable_rasters = 3;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(line(10 + i), QRN_ERR_NONE);
    ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
    EXPECT_EQ(trace(), (std::vector<BandTrace>{{0, 2, {10, 11}}, {2, 3, {12}}}));
}

TEST_F(BandHandOff, RasterOutWithoutAPageDropsTheLine)
{
    // After the page ends, a line is accepted but reaches no band.
    ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
    FakeCore::get().bands.clear();
    EXPECT_EQ(line(1), QRN_ERR_NONE);
    EXPECT_TRUE(FakeCore::get().bands.empty());
}

// A page 100 pixels wide: the band carries the line's width.
TEST_F(BandHandOff, SingleNarrowLine)
{
    ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
    FakeCore::get().bands.clear();
    // Setting the print area and printable count directly, then calling pipeRasterOut, gives a
    // band only as wide as the 100-byte line.
    qrcg_state()->abs_print_area = RECT{0, 0, 0, 0};
    qrcg_state()->printable_rasters = 10;
    const Bytes l(100, 0x33);
    ASSERT_EQ(pipeRasterOut(nullptr, l.data(), 100, 100), 0);
    ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
    ASSERT_EQ(FakeCore::get().bands.size(), 1u);
    const auto& b = FakeCore::get().bands[0];
    EXPECT_EQ(b.band.left, 0);
    EXPECT_EQ(b.band.top, 0);
    EXPECT_EQ(b.band.right, 100);
    EXPECT_EQ(b.band.bottom, 1);
    EXPECT_EQ(b.clip.right, 100);
}

TEST_F(BandHandOff, RefusedBandBuffer)
{
    // Refuses the next allocation, so the first line cannot get its band buffer and reports an
    // allocation failure.
    qrtest::HostAllocator::refuseFrom = qrtest::HostAllocator::count;
    EXPECT_EQ(line(1), QRN_ERR_MEMORY_ALLOCATION);
    qrtest::HostAllocator::refuseFrom = -1;
}

}  // namespace
