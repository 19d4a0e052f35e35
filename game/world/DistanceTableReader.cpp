// The distance tables reader.
#include "game/world/DistanceTableReader.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/platform/LogSink.h"
#include "game/data/DistanceTablesFormat.h"
#include "game/world/HexMap.h"

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;

// Loads a campaign's distance file into the city and point distance tables of the map's nodes.
// read fetches the bytes and hands them to readBytes, which checks the table sizes, then the whole
// content, and only then stores entries, so a refused file changes no node. The map's tables must
// already be allocated with the sizes given to the constructor.
bool DistanceTableReader::read(const std::string& fileName)
{
    std::vector<uint8_t> bytes;
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    if (!files || !files->readWholeFile(fileName, bytes) || bytes.empty()) {
        logf(LogStream::Error, "%s is missing: the campaign's distances stay unknown\n",
             files ? files->faultyFileName(fileName).c_str() : fileName.c_str());
        return false;
    }
    return readBytes(fileName, bytes);
}

bool DistanceTableReader::readBytes(const std::string& fileName, const std::vector<uint8_t>& bytes)
{
    // Cleared ahead of the early returns, so a call refused for its map or sizes does not keep the
    // reason of an earlier file.
    error_.clear();
    if (!map_)
        return false;
    if (nA_ != map_->cityTableSize() || nB_ != map_->pointTableSize()) {
        logf(LogStream::Error, "%s: asked for %zu cities and %zu points, but the map's tables hold %zu and %zu\n",
             fileName.c_str(), nA_, nB_, map_->cityTableSize(), map_->pointTableSize());
        return false;
    }
    HexMap& map = *map_;
    // A file that is not what the map tool makes is refused whole: its entries would change
    // every computer player's and every border's sense of the map.
    const std::string fault = DistanceTables::fault(bytes.data(), bytes.size(), map.width(), map.height(), nA_, nB_);
    if (!fault.empty()) {
        error_ = fileName + " is damaged: " + fault;
        logf(LogStream::Error, "%s\n", error_.c_str());
        return false;
    }
    const bool whole = DistanceTables::read(bytes.data(), bytes.size(), map.width(), map.height(), nA_, nB_,
                                            [&](uint8_t x, uint8_t y, int table, size_t i, uint8_t value) {
                                                // nodeAt refuses the last column of odd rows, so a
                                                // value handed over for such a hex is dropped.
                                                HexNode* node = map.nodeAt(x, y);
                                                if (!node)
                                                    return;
                                                if (table == 0)
                                                    node->setCityDistance(i, value);
                                                else
                                                    node->setPointDistance(i, value);
                                            });
    // Entries stored before the data ran out are kept. This case shows in the result and the log,
    // while damage() stays empty.
    if (!whole)
        logf(LogStream::Error, "%s is short: %zu bytes of %zu; the distances it lacks stay unknown\n", fileName.c_str(),
             bytes.size(), DistanceTables::fileSize(map.width(), map.height(), nA_, nB_));
    return whole;
}
