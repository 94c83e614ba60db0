// The model file with other halftone types (see halftone_variant.h).
#include "tools/lib/halftone_variant.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/lib/link_tables.h"
#include "tools/lib/print_mode_index.h"

namespace qrtools {

namespace {

constexpr std::int16_t kKeyPrtResX = 3;
constexpr std::int16_t kKeyPrtResY = 4;
constexpr std::int16_t kValueHalftone = 11033;

std::int16_t Word(const Bytes& b, std::size_t i)
{
    return static_cast<std::int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
}

void SetWord(Bytes& b, std::size_t i, std::int16_t v)
{
    b[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    b[2 * i + 1] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(v) >> 8) & 0xFF);
}

const char* HalftoneName(int type)
{
    return type == 3 ? "Dither" : type == 5 ? "ED" : "HybridED";
}

// Rewrites the halftone value of the class's row in one multi-key table (two
// unread words, rows R, keys K, values V, K key types, V value types, R rows
// of K keys and V values) keyed on the printer resolution and bits per
// colour, with the halftone type among its values. Answers the rows
// changed; 0 for any other table.
int PatchMultiKey(Bytes& data, const HalftoneOverride& o)
{
    if (data.size() % 2 != 0 || data.size() < 10)
        return 0;
    const std::size_t words = data.size() / 2;
    const int rows = Word(data, 2), keys = Word(data, 3), values = Word(data, 4);
    if (keys < 1 || values < 1 || rows < 1)
        return 0;
    const std::size_t width = static_cast<std::size_t>(keys + values);
    const std::size_t head = 5 + width;
    if (words != head + static_cast<std::size_t>(rows) * width)
        return 0;
    // Column of a key or value type in a row; -1 when the table lacks it.
    auto column = [&](std::int16_t type, int first, int count) {
        for (int i = 0; i < count; ++i)
            if (Word(data, 5 + static_cast<std::size_t>(first + i)) == type)
                return first + i;
        return -1;
    };
    const int cX = column(kKeyPrtResX, 0, keys), cY = column(kKeyPrtResY, 0, keys),
              cBits = column(kKeyTypeBitPerColor, 0, keys), cType = column(kValueHalftone, keys, values);
    if (keys != 3 || cX < 0 || cY < 0 || cBits < 0 || cType < 0)
        return 0;
    int changed = 0;
    for (int r = 0; r < rows; ++r) {
        const std::size_t at = head + static_cast<std::size_t>(r) * width;
        if (Word(data, at + static_cast<std::size_t>(cX)) == o.resolutionX &&
            Word(data, at + static_cast<std::size_t>(cY)) == o.resolutionY &&
            Word(data, at + static_cast<std::size_t>(cBits)) == o.bits) {
            SetWord(data, at + static_cast<std::size_t>(cType), static_cast<std::int16_t>(o.type));
            ++changed;
        }
    }
    return changed;
}

// Rewrites the "Halftone" column of the index rows of the class (rows are
// the lines between the column-name line and the next "//" line, fields
// separated by single spaces). Answers the rows changed.
int PatchIndex(Bytes& data, const HalftoneOverride& o)
{
    if (data.empty() || data.back() != 0)
        throw std::runtime_error("print-mode index: no terminating zero");
    const std::string text(data.begin(), data.end() - 1);
    const std::vector<std::string>& columns = PrintModeIndexBuilder::StandardColumns();
    auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
    };
    const std::size_t cHalftone = column("Halftone"), cH = column("H-RES"), cV = column("V-RES"),
                      cBits = column("OUT_BIT");
    std::string out;
    int changed = 0;
    bool inRows = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; in >> f;)
            fields.push_back(f);
        if (inRows && line.rfind("//", 0) == 0) {
            inRows = false;
        } else if (inRows && fields.size() == columns.size() && fields[cH] == std::to_string(o.resolutionX) &&
                   fields[cV] == std::to_string(o.resolutionY) && fields[cBits] == std::to_string(o.bits)) {
            fields[cHalftone] = HalftoneName(o.type);
            line.clear();
            for (std::size_t i = 0; i < fields.size(); ++i)
                line += (i > 0 ? " " : "") + fields[i];
            ++changed;
        } else if (fields == columns) {
            inRows = true;
        }
        out += line;
        if (end < text.size())
            out += "\r\n";
        pos = end + 2;
    }
    data.assign(out.begin(), out.end());
    data.push_back(0);
    return changed;
}

}  // namespace

ModelResFile modelResourceFileWithHalftones(const std::vector<HalftoneOverride>& overrides)
{
    ModelResFile file = modelResourceFile();
    std::vector<ResEntry> entries = file.builder.entries();
    for (const HalftoneOverride& o : overrides) {
        if (o.type != 3 && o.type != 5 && o.type != 6)
            throw std::invalid_argument("halftone type " + std::to_string(o.type) + " is none the file can carry");
        auto cls = std::find_if(file.catalog.classes.begin(), file.catalog.classes.end(), [&](const ModelPrintClass& c) {
            return c.resolutionX == o.resolutionX && c.resolutionY == o.resolutionY && c.bits == o.bits;
        });
        if (cls == file.catalog.classes.end())
            throw std::invalid_argument("no print class " + std::to_string(o.resolutionX) + " x " +
                                        std::to_string(o.resolutionY) + " " + std::to_string(o.bits) + "-bit");
        cls->halftoneType = o.type;
        int tableRows = 0, indexRows = 0;
        for (ResEntry& e : entries) {
            if (e.type == kResTypeLinkTable)
                tableRows += PatchMultiKey(e.data, o);
            else if (e.type == kResTypeEngine && e.name == 100)
                indexRows += PatchIndex(e.data, o);
        }
        // One row per colour section (colour, composite black, monochrome);
        // one index row for the colour and one for the monochrome mode.
        if (tableRows != 3 || indexRows != 2)
            throw std::runtime_error("the model file holds the class in " + std::to_string(tableRows) +
                                     " table rows and " + std::to_string(indexRows) + " index rows, not 3 and 2");
    }
    file.builder = ResFileBuilder{};
    for (ResEntry& e : entries)
        file.builder.add(std::move(e));
    return file;
}

}  // namespace qrtools
