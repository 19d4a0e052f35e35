// Reads "<campaign>.dist" into the distance tables of a map's nodes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class HexMap;

class DistanceTableReader {
public:
    // nA and nB are the sizes the map's tables were given; other sizes are refused (logged).
    DistanceTableReader(HexMap* map, size_t nA, size_t nB) : map_(map), nA_(nA), nB_(nB) {}

    // Reads the file through the engine's file system. A missing file leaves every entry at 255
    // and says so in the log. A damaged one (see DistanceTables::fault: short, long, or not the
    // map tool's distances) is refused whole, entries at 255, and damage() says why. True when
    // every entry was read.
    bool read(const std::string& fileName);
    // The same over bytes already in memory.
    bool readBytes(const std::string& fileName, const std::vector<uint8_t>& bytes);
    void detach() { map_ = nullptr; }
    // Why the last file was refused as damaged ("Main.dist is damaged: ..."), or empty.
    const std::string& damage() const { return error_; }

private:
    HexMap* map_;
    size_t nA_;
    size_t nB_;
    std::string error_;
};
