// ParserFile: the launcher's tag files ("[Chunk]" headers, "TAG value" lines) and their writer.
#pragma once
#include "launcher/kernel/kernelarray"

#include <cstdio>
#include <string>
#include <vector>

constexpr int PARSER_FILE_MAX_NAME = 32;
constexpr int PARSER_FILE_MAX_TAG = 31;
constexpr int PARSER_FILE_MAX_VALUE = 255;
constexpr int PARSER_FILE_MAX_LINE = 415;
constexpr size_t PARSER_FILE_MAX_BYTES = 1u << 20;  // larger tag files are not read

struct ParserTag {
    char tag[PARSER_FILE_MAX_TAG + 1];
    std::string value;
    bool used;
};

// One section of a tag file; its tags are consecutive records of the file's tag storage.
// Every lookup ignores the tag's case and consumes the record it returns, so a repeated tag
// is read in file order.
class ParserChunk {
public:
    ParserChunk(std::string name, const std::string* fileName) : mName(std::move(name)), mFileName(fileName) {}

    const std::string& GetName() const { return mName; }
    bool FindBool(const char* tag, bool& out);
    bool FindInt(const char* tag, int& out);
    bool FindHex(const char* tag, unsigned& out);
    bool FindString(const char* tag, std::string& out);

private:
    friend class ParserFile;
    ParserTag* Find(const char* tag);

    std::string mName;
    ParserTag* mFirst = nullptr;
    int mCount = 0;
    const std::string* mFileName;
};

class ParserFile {
public:
    // Reads the whole file. A file that cannot be read (missing, not a regular file, larger than
    // PARSER_FILE_MAX_BYTES) is fatal when mustExist, else the file is empty.
    // Format errors are fatal, unless lenient: then they are warnings and the file reads as empty
    // (for files the user can edit, which must never lock the launcher out).
    ParserFile(const std::string& fileName, bool mustExist, bool lenient = false);
    // Parses text already in memory; fileName only names it in messages.
    ParserFile(const std::string& fileName, const std::string& text, bool lenient);
    ~ParserFile();
    ParserFile(const ParserFile&) = delete;
    ParserFile& operator=(const ParserFile&) = delete;

    bool IsOpened() const { return mOpened; }
    int GetChunkCount() const { return mChunks.GetCount(); }
    ParserChunk* GetChunk(int index);
    ParserChunk* GetDefaultChunk() { return mDefaultChunk; }

    // Writes "<name> TRUE" or "<name> FALSE" and a line feed; false when the write failed.
    static bool WriteBool(FILE* file, const char* name, bool value);
    // Upper-cases ASCII letters in place; other bytes are left alone.
    static void UpperCase(char* string);

private:
    struct FormatError {
        std::string message;
    };
    [[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Read(std::string text);
    void Parse(const std::string& text);
    void Clear();

    KernelArray<ParserChunk*> mChunks{32};
    ParserChunk* mDefaultChunk = nullptr;
    std::vector<ParserTag> mTags;
    int mLine = 0;
    bool mOpened = false;
    bool mLenient = false;
    std::string mFileName;
};
