// The driver interface as the demo host's job takes it, bound to this
// test program's statically linked entries, and a whole-file reader for
// the streams the jobs write.
#pragma once

#include "src/qrcgapi.h"
#include "tools/lib/demohost_job.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qrtest {

inline qrtools::QrcgApiTable staticApi()
{
    qrtools::QrcgApiTable api;
    api.Initialize = qrcgInitialize;
    api.Release = qrcgRelease;
    api.GetVersion = qrcgGetVersion;
    api.SetResource = qrcgSetResource;
    api.GetOptionList = qrcgGetOptionList;
    api.GetChoiceList = qrcgGetChoiceList;
    api.SetPrintOption = qrcgSetPrintOption;
    api.GetPageAttribute = qrcgGetPageAttribute;
    api.StartJob = qrcgStartJob;
    api.StartPage = qrcgStartPage;
    api.RasterOut = qrcgRasterOut;
    api.EndPage = qrcgEndPage;
    api.EndJob = qrcgEndJob;
    return api;
}

inline std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace qrtest
