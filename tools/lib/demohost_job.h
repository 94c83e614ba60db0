// The demo host's job: drives the driver interface through one table of its
// entry points (taken from the loaded library by the demo host, or bound
// directly by tests), prints one image as one page and writes the printer
// byte stream to a file.
#pragma once

#include "src/qrcgapi.h"
#include "tools/lib/escp2_decoder.h"
#include "tools/lib/model_resfile.h"
#include "tools/lib/pnm.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace qrtools {

struct QrcgApiTable {
    decltype(&qrcgInitialize) Initialize = nullptr;
    decltype(&qrcgRelease) Release = nullptr;
    decltype(&qrcgGetVersion) GetVersion = nullptr;
    decltype(&qrcgSetResource) SetResource = nullptr;
    decltype(&qrcgGetOptionList) GetOptionList = nullptr;
    decltype(&qrcgGetChoiceList) GetChoiceList = nullptr;
    decltype(&qrcgSetPrintOption) SetPrintOption = nullptr;
    decltype(&qrcgGetPageAttribute) GetPageAttribute = nullptr;
    decltype(&qrcgStartJob) StartJob = nullptr;
    decltype(&qrcgStartPage) StartPage = nullptr;
    decltype(&qrcgRasterOut) RasterOut = nullptr;
    decltype(&qrcgEndPage) EndPage = nullptr;
    decltype(&qrcgEndJob) EndJob = nullptr;

    // True when every entry is present.
    bool complete() const;
};

// The table's entries looked up by name in a library opened with dlopen;
// entries the library does not export stay null.
QrcgApiTable bindQrcgApi(void* lib);

// Whether a library opened with dlopen carries the print-job core: it then
// exports the core's interface and the entry points of both engines it
// binds; without them it can only refuse jobs.
bool libraryHasCore(void* lib);
// The parts of the printing core the library lacks, named for the demo's
// report ("" when it has them all).
std::string missingCoreParts(void* lib);

struct DemoJob {
    std::string resourceFile;
    std::string outputFile;
    std::string jobName = "demo";
    // Option settings applied in order over the defaults.
    std::vector<std::pair<std::string, std::string>> settings;
    bool fixedClock = false;
    // Print the options and their choices to `log` and end there, without
    // a job.
    bool listOptions = false;
    // The directory the library's diagnostic log is written to (the
    // library reads it from QRN_LOG_DIR when it is loaded; see
    // enableLibraryLog); when set, a failing call of the job is followed by
    // the log lines it wrote. Empty: none.
    std::string logDirectory;
    // Whether the library carries a print-job core; when it does not, a job
    // refused at its start is the expected outcome.
    bool coreAvailable = true;
    // Progress of long pages (lines sent, every tenth of the page when it
    // has more than 1000 lines) goes here; null: none.
    std::FILE* progress = nullptr;
    // Notes on the job that print anyway (an image cropped to the page, or
    // one much smaller than the page); null: they go to `log`.
    std::FILE* warnings = nullptr;
    // The resolution the page takes its image at, in dpi, for the note on
    // an image much smaller than the page (see resolveDemoMode); 0: not
    // known, and not named.
    int inputResolutionX = 0, inputResolutionY = 0;
};

// Points the library's diagnostic log at `dir` through the environment, for
// libraries loaded after this call. A missing `dir` is created (owner-only,
// with the parents it needs); an existing one is used as it is, never
// changed, and refused, with the reason, where the library would not log:
// anything but a directory (a symbolic link too, with or without trailing
// slashes), one of another user than this one or root, one that group or
// others can write, or one this user cannot write into. False, with a
// reason.
bool enableLibraryLog(const std::string& dir, std::string& error);

// The lines of the page image, top to bottom, each handed out once: the job
// holds one line at a time.
class DemoImageLines {
public:
    virtual ~DemoImageLines() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int channels() const = 0;  // 1 gray, 3 RGB
    // The next line, width x channels samples valid until the next call;
    // null, with a reason, when it cannot be read.
    virtual const std::uint8_t* next(std::string& error) = 0;
};

// The lines of an image in memory.
class MemoryImageLines : public DemoImageLines {
public:
    explicit MemoryImageLines(const PnmImage& image) : m_image(image) {}
    int width() const override { return m_image.width; }
    int height() const override { return m_image.height; }
    int channels() const override { return m_image.channels; }
    const std::uint8_t* next(std::string& error) override;

private:
    const PnmImage& m_image;
    int m_y = 0;
};

// The lines of an image file, read as they are asked for.
class FileImageLines : public DemoImageLines {
public:
    // False, with a reason, when the file cannot be read as an image.
    bool open(const std::string& path, std::string& error);
    int width() const override { return m_reader.header().width; }
    int height() const override { return m_reader.header().height; }
    int channels() const override { return m_reader.header().channels; }
    const std::uint8_t* next(std::string& error) override;

private:
    PnmLineReader m_reader;
    std::vector<std::uint8_t> m_row;
};

// The options every demo job starts from.
const std::vector<std::pair<std::string, std::string>>& demoDefaultSettings();

enum class DemoResult {
    Printed,          // the page went through and the job ended cleanly
    Listed,           // the options were listed; no job ran
    CoreUnavailable,  // the library has no print-job core: the job stopped at its start
    Failed,           // anything else
};

// Runs the job; messages go to `log`.
DemoResult runDemoJob(const QrcgApiTable& api, const DemoJob& job, DemoImageLines& image, std::FILE* log);
DemoResult runDemoJob(const QrcgApiTable& api, const DemoJob& job, const PnmImage& image, std::FILE* log);

// The print mode the job's options (over the defaults) select in its
// resource file, and the page's input resolution; `code` tells a job that
// would be refused (or a file that does not load).
ModelCombination resolveDemoMode(const DemoJob& job);

// Decodes the stream the job wrote (with the head geometry of the print
// mode its options select in the job's resource file) and writes the first
// page's printed dots as a PNG, scaled down to at most about 1500 pixels
// across. 0 on success; 1 (with a message to `log`) when the stream holds a
// byte the decoder does not know, has no page, or a file cannot be read or
// written.
int writeDemoPreview(const DemoJob& job, const std::string& previewPath, std::FILE* log);
// The decoding behind the preview: the print mode the job's options select
// in its resource file, and the whole stream decoded with that mode's head
// geometry. 0, or 1 (with a message to `log`) as for the preview.
int decodeDemoStream(const DemoJob& job, EscpDecodeResult* decoded, ModelCombination* mode, std::FILE* log);

// The page line y of `image` placed at the page's top left corner, `width`
// pixels of `bytesPerPixel` (1 gray, 3 RGB), white where the image does not
// reach.
void demoPageLine(const PnmImage& image, int y, int width, int bytesPerPixel, std::vector<std::uint8_t>& line);
// The same for one image line of `imageWidth` pixels of `channels` samples
// (null: beyond the image, all white).
void demoPageLine(const std::uint8_t* row, int imageWidth, int channels, int width, int bytesPerPixel,
                  std::vector<std::uint8_t>& line);

}  // namespace qrtools
