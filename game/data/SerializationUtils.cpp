// The game-data byte streams.
#include "game/data/SerializationUtils.h"

#include "engine/files/FilesystemManager.h"

// The reader points into the buffer's storage, so the buffer must be declared, and thus
// initialised, before the reader.
DSSerializationUtils::DSSerializationUtils(std::vector<uint8_t> bytes)
    : buffer(std::move(bytes)), reader(buffer.data(), buffer.size())
{
}

std::unique_ptr<DSSerializationUtils> DSSerializationUtils::open(Kestra::FilesystemManager& files,
                                                                 const std::string& name)
{
    std::vector<uint8_t> bytes;
    if (!files.readWholeFile(name, bytes) || bytes.empty())
        return nullptr;
    return std::make_unique<DSSerializationUtils>(std::move(bytes));
}

uint8_t DSSerializationUtils::readByte()
{
    return reader.readByte();
}

uint16_t DSSerializationUtils::readWord()
{
    return reader.readShort();
}

// A string that runs past the end comes back empty, not cut short; failed() tells that from a
// genuinely empty one.
std::string DSSerializationUtils::readString(size_t length)
{
    std::string text(length, '\0');
    reader.readCharsInto(length, text.data());
    return reader.failed() ? std::string() : text;
}

void DSSerializationUtils::close()
{
    // A reader over nothing: every further read fails.
    reader = Kestra::BinaryReader(nullptr, 0);
    // Skipping one byte of nothing sets the failed state. The reader is replaced before the buffer
    // is released, so it never points at freed memory.
    reader.skip(1);
    buffer.clear();
    buffer.shrink_to_fit();
}

uint8_t BufferSerializationUtils::readByte()
{
    failed_ = true;
    return 0;
}

// Low byte first: 0x1234 is stored as 0x34, 0x12.
void BufferSerializationUtils::writeWord(uint16_t value)
{
    buffer.push_back(uint8_t(value & 0xFF));
    buffer.push_back(uint8_t(value >> 8));
}

uint16_t BufferSerializationUtils::readWord()
{
    failed_ = true;
    return 0;
}

std::string BufferSerializationUtils::readString(size_t length)
{
    // Reading zero characters asks for nothing and so does not count as a failure.
    if (length > 0)
        failed_ = true;
    return {};
}
